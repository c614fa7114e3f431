"""The build step of the corvane wheel: the project's CMake build, whose module and generated messages it packages.

pip runs this through setuptools (pyproject.toml holds the metadata). A configured build tree is reused: `build/`
beside this file, or the directory CORVANE_BUILD_DIR names; only the module's target and the zelqa.v1 message
modules are built there, so a tree that `make build` keeps current costs seconds. A directory that holds no
configured tree is configured here as `make build` configures build/, and a later `make build` reuses it. The
module goes into the wheel without its debug sections. setuptools' own scratch (build/lib, bdist, egg-info) lives
in <build tree>/wheel.
"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build import build
from setuptools.command.build_ext import build_ext
from setuptools.errors import ExecError, SetupError

ROOT = Path(__file__).resolve().parent
# The build types whose module is optimised and carries no sanitizer: a Debug tree (`make sanitize`, `make tsan`,
# `make fuzz`) builds a module that needs its runtime preloaded, or is too slow to hand to a user.
PACKAGED_BUILD_TYPES = ("Release", "RelWithDebInfo")
CONFIGURED_BUILD_TYPE = "RelWithDebInfo"


def package_version():
    """The version from the one place the module takes it from, src/corvane_python/binding/version.h."""
    text = (ROOT / "src" / "corvane_python" / "binding" / "version.h").read_text()
    found = re.search(r'kVersion\[\]\s*=\s*"([^"]+)"', text)
    if found is None:
        raise SetupError("src/corvane_python/binding/version.h defines no kVersion")
    return found.group(1)


def build_tree():
    named = os.environ.get("CORVANE_BUILD_DIR")
    return Path(named).resolve() if named else ROOT / "build"


def cache_entries(tree):
    """The entries of a configured tree's CMakeCache.txt, by name."""
    entries = {}
    for line in (tree / "CMakeCache.txt").read_text().splitlines():
        found = re.match(r"([^#/][^:=]*):[A-Z]+=(.*)$", line)
        if found:
            entries[found.group(1)] = found.group(2)
    return entries


def build_env():
    """The Makefile's ccache settings (see its comments): paths hashed relative to the checkout, so that a fresh
    clone reuses the objects of an earlier one, and its cache limit, so that this build evicts no objects the
    other build trees keep there."""
    env = dict(os.environ, CCACHE_BASEDIR=str(ROOT), CCACHE_NOHASHDIR="true")
    env.setdefault("CCACHE_MAXSIZE", "8G")
    return env


def run(command):
    print("running " + " ".join(str(part) for part in command), flush=True)
    try:
        subprocess.run([str(part) for part in command], check=True, env=build_env())
    except FileNotFoundError as exc:
        raise ExecError(f"{command[0]} is not installed: run scripts/install-deps.sh") from exc
    except subprocess.CalledProcessError as exc:
        raise ExecError(f"{' '.join(str(part) for part in command)} failed with exit status {exc.returncode}") from exc


def configure(tree):
    """A new tree, configured as `make build` configures build/."""
    # The interpreter behind a virtual environment, whose path outlives the environment.
    python = Path(sys.executable).resolve()
    run(["cmake", "-S", ROOT, "-B", tree, "-G", "Ninja", f"-DCMAKE_BUILD_TYPE={CONFIGURED_BUILD_TYPE}",
         f"-DPython3_EXECUTABLE={python}"])


def checked_entries(tree):
    """The cache of a tree the wheel may be built from; a tree of another checkout or build kind is refused."""
    entries = cache_entries(tree)
    source = entries.get("CMAKE_HOME_DIRECTORY", "")
    if not source or Path(source).resolve() != ROOT:
        raise SetupError(f"the build tree {tree} was configured for the sources in {source or '(unknown)'}, "
                         f"not {ROOT}; set CORVANE_BUILD_DIR to a build tree of this checkout")
    build_type = entries.get("CMAKE_BUILD_TYPE", "")
    if build_type not in PACKAGED_BUILD_TYPES:
        raise SetupError(f"the build tree {tree} is a {build_type or 'build-type-less'} build; the wheel is built "
                         f"from a {' or '.join(PACKAGED_BUILD_TYPES)} tree such as the one `make build` makes")
    flags = " ".join(value for name, value in entries.items() if name.startswith("CMAKE_") and "FLAGS" in name)
    if "-fsanitize" in flags:
        raise SetupError(f"the build tree {tree} is built with sanitizers, whose module needs their runtime "
                         f"preloaded; build the wheel from the tree of `make build`")
    return entries


class CMakeBuild(build):
    """Puts setuptools' scratch under the build tree and starts from an empty staging directory each time."""

    def run(self):
        # build_py copies into the staging directory but never removes from it: a file deleted from the package
        # since the last wheel (a stub file, say) would still ship.
        for staging in {self.build_lib, self.build_platlib}:
            if staging and os.path.isdir(staging):
                shutil.rmtree(staging)
        super().run()


class CMakeExtension(build_ext):
    """Builds the module's target in the CMake tree and copies the module, without debug sections, into the wheel.

    Runs before build_py (see the command order below): the zelqa.v1 message modules it generates into
    python/zelqa/v1 are what build_py packages from there."""

    def run(self):
        tree = build_tree()
        if not (tree / "CMakeCache.txt").is_file():
            configure(tree)
        entries = checked_entries(tree)
        run(["cmake", "--build", tree, "--target", "_corvane", "zelqa_python_messages"])
        package_root = Path(entries.get("CORVANE_PYTHON_PACKAGE_ROOT") or ROOT / "python")
        self.module = package_root / "corvane" / ("_corvane" + sysconfig.get_config_var("EXT_SUFFIX"))
        if not self.module.is_file():
            others = sorted(path.name for path in (package_root / "corvane").glob("_corvane*"))
            raise SetupError(f"the build tree {tree} built no {self.module.name} for this interpreter "
                             f"({sys.executable}); it holds {', '.join(others) or 'no module'}: build the wheel "
                             f"with the Python the tree was configured for")
        super().run()

    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        strip = shutil.which("strip")
        if strip is None:
            raise ExecError("strip is not installed (Debian's binutils): run scripts/install-deps.sh")
        run([strip, "--strip-debug", "-o", target, self.module])

    def copy_extensions_to_source(self):
        # An in-place build (an editable install) would copy the stripped module over the one CMake keeps in
        # python/corvane, which is already where the package imports it from.
        pass


# The CMake build comes first: build_py needs the message modules it generates.
CMakeBuild.sub_commands = [("build_ext", CMakeBuild.has_ext_modules)] + [
    command for command in build.sub_commands if command[0] != "build_ext"]

# setuptools' build backend runs this file as __main__; the tests import it for its checks of build trees.
if __name__ == "__main__":
    scratch = build_tree() / "wheel"
    scratch.mkdir(parents=True, exist_ok=True)
    setup(
        version=package_version(),
        # No sources: the CMake build compiles the module; declaring it makes the wheel a platform wheel.
        ext_modules=[Extension("corvane._corvane", sources=[])],
        cmdclass={"build": CMakeBuild, "build_ext": CMakeExtension},
        options={"build": {"build_base": str(scratch)}, "egg_info": {"egg_base": str(scratch)}},
    )
