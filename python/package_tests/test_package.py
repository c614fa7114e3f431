"""The installable package: a wheel built by the README's command from this checkout's build tree, installed into a
fresh virtual environment, and imported from outside the source tree without PYTHONPATH.

Its own folder keeps it out of the sanitizer and leak passes, which re-run python/tests: it builds and installs
rather than exercising the module, and it needs the build tree of `make build`."""

import email.parser
import importlib.util
import os
import pathlib
import subprocess
import tempfile
import types
import zipfile

import pytest

import corvane

REPO = pathlib.Path(__file__).resolve().parents[2]
# Named, as the README names it: a bare python3 on PATH may be another Python, without Debian's NumPy.
PYTHON = "/usr/bin/python3"
TAG = "cp311-cp311-linux_x86_64"
MODULE = "corvane/_corvane.cpython-311-x86_64-linux-gnu.so"
# The stripped module is about 20.4 MiB since it carries the e-graph engine
# (set optimisation runs inside every conversion); the tree's unstripped
# one, with line tables, is 26.4 MiB.
MODULE_LIMIT = 24 * 1024 * 1024


def build_tree():
    named = os.environ.get("CORVANE_BUILD_DIR")
    return pathlib.Path(named).resolve() if named else REPO / "build"


def child_env():
    """The environment of a user's shell: the Makefile's PYTHONPATH would import the tree instead."""
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    env["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    return env


def run(command, needs, cwd):
    """Runs a step of the install; a failure names the Debian package a missing tool comes with."""
    result = subprocess.run([str(part) for part in command], cwd=cwd, env=child_env(), capture_output=True,
                            text=True, timeout=1800)
    if result.returncode != 0:
        pytest.fail(f"{' '.join(map(str, command))} failed (it needs {needs}, which scripts/install-deps.sh "
                    f"installs):\n{result.stdout}\n{result.stderr}")
    return result


def git_status():
    return subprocess.run(["git", "status", "--porcelain"], cwd=REPO, capture_output=True, text=True,
                          check=True).stdout


def tree_stub_files():
    """The stub files and the py.typed marker in the source package, as paths inside the package."""
    package = REPO / "python" / "corvane"
    found = list(package.rglob("*.pyi")) + list(package.glob("py.typed"))
    return {path.relative_to(package.parent).as_posix() for path in found}


@pytest.fixture(scope="module")
def package():
    """The wheel, and a virtual environment it is installed into, in a directory removed afterwards."""
    status = git_status()
    tree = build_tree()
    tree_entries = {path.name for path in tree.iterdir()} if tree.is_dir() else set()
    with tempfile.TemporaryDirectory(prefix="corvane-package-") as scratch:
        scratch = pathlib.Path(scratch)
        run([PYTHON, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "--no-index", "-w",
             scratch / "dist", "."], "python3-pip, python3-setuptools and python3-wheel", REPO)
        wheels = list((scratch / "dist").glob("*.whl"))
        assert len(wheels) == 1, wheels
        venv = scratch / "venv"
        run([PYTHON, "-m", "venv", "--system-site-packages", venv], "python3-venv", scratch)
        # No --no-deps: the wheel's dependencies must be met by Debian's packages, offline.
        run([venv / "bin" / "python", "-m", "pip", "install", "--no-index", wheels[0]], "python3-pip", scratch)
        yield types.SimpleNamespace(wheel=wheels[0], venv=venv, scratch=scratch, status=status, tree=tree,
                                    tree_entries=tree_entries)


def wheel_names(package):
    with zipfile.ZipFile(package.wheel) as wheel:
        return wheel.namelist()


def wheel_text(package, name):
    with zipfile.ZipFile(package.wheel) as wheel:
        return wheel.read(name).decode()


def test_wheel_is_a_platform_wheel_of_the_tree_version(package):
    version = corvane.__version__
    assert package.wheel.name == f"corvane-{version}-{TAG}.whl"
    info = f"corvane-{version}.dist-info"
    metadata = email.parser.Parser().parsestr(wheel_text(package, f"{info}/METADATA"))
    assert metadata["Name"] == "corvane"
    assert metadata["Version"] == version
    assert metadata["Requires-Python"] == ">=3.11"
    assert sorted(metadata.get_all("Requires-Dist")) == ["numpy", "protobuf"]
    wheel = email.parser.Parser().parsestr(wheel_text(package, f"{info}/WHEEL"))
    assert wheel["Root-Is-Purelib"] == "false"
    assert wheel.get_all("Tag") == [TAG]


def test_wheel_holds_the_packages_and_nothing_of_the_build(package):
    names = wheel_names(package)
    python = REPO / "python"
    # Every Python file of the packages, the generated message modules included, exactly as in the tree.
    shipped = sorted(name for name in names if name.endswith(".py"))
    in_tree = sorted(path.relative_to(python).as_posix()
                     for package_dir in ("corvane", "zelqa") for path in (python / package_dir).rglob("*.py"))
    assert shipped == in_tree
    for name in shipped:
        assert wheel_text(package, name) == (python / name).read_text(), name
    messages = {f"zelqa/v1/{proto.stem}_pb2.py" for proto in (REPO / "proto" / "zelqa" / "v1").glob("*.proto")}
    assert messages and messages <= set(shipped)
    assert MODULE in names
    info = f"corvane-{corvane.__version__}.dist-info/"
    payload = [name for name in names if not name.startswith(info)]
    assert sorted(set(payload) - set(shipped)) == sorted({MODULE} | tree_stub_files())
    record = wheel_text(package, info + "RECORD")
    for line in record.splitlines():
        path = line.split(",")[0]
        assert not path.startswith("/") and str(REPO) not in line and str(package.tree) not in line, line


def test_module_has_no_debug_sections_and_no_search_path(package):
    with zipfile.ZipFile(package.wheel) as wheel:
        wheel.extract(MODULE, package.scratch / "module")
    module = package.scratch / "module" / MODULE
    assert module.stat().st_size < MODULE_LIMIT
    sections = subprocess.run(["readelf", "-S", "-W", module], capture_output=True, text=True, check=True).stdout
    assert ".debug_" not in sections
    dynamic = subprocess.run(["readelf", "-d", module], capture_output=True, text=True, check=True).stdout
    assert "RPATH" not in dynamic and "RUNPATH" not in dynamic


INSTALLED_CHECK = """
import importlib.util
import numpy as np
import corvane as cv
import zelqa.v1 as zv1

assert cv.__version__ == "2.6.0", cv.__version__
assert importlib.util.find_spec("_corvane_testing") is None
p = cv.Problem("knapsack", sense=cv.ProblemSense.MAXIMIZE)
N = p.Length("N")
v = p.Float("v", shape=[N])
w = p.Float("w", shape=[N])
W = p.Float("W")
x = p.BinaryVar("x", shape=[N])
p += cv.sum(N, lambda i: v[i] * x[i])
p += p.Constraint("capacity", cv.sum(N, lambda i: w[i] * x[i]) <= W)
data = {"N": 4, "v": np.array([10.0, 13.0, 7.0, 8.0]), "w": np.array([5.0, 6.0, 3.0, 4.0]), "W": 10.0}
instance = p.eval(data)
assert isinstance(instance, zv1.Instance)
print(cv.__file__)
print(zv1.__file__)
print(len(instance.decision_variables))
"""


def test_installed_package_runs_outside_the_tree(package):
    # The working directory is outside the source tree, so neither the tree nor its python/ is on the path.
    result = run([package.venv / "bin" / "python", "-c", INSTALLED_CHECK], "the installed package", package.scratch)
    corvane_file, zelqa_file, count = result.stdout.splitlines()
    site = package.venv.resolve()
    assert pathlib.Path(corvane_file).resolve().is_relative_to(site), corvane_file
    assert pathlib.Path(zelqa_file).resolve().is_relative_to(site), zelqa_file
    assert count == "4"
    # The stubs ship with their marker once the tree has them; until then neither does.
    installed = pathlib.Path(corvane_file).parent
    installed_stubs = {path.relative_to(installed.parent).as_posix()
                       for path in list(installed.rglob("*.pyi")) + list(installed.glob("py.typed"))}
    stubs = tree_stub_files()
    assert installed_stubs == stubs
    assert ("corvane/py.typed" in stubs) == any(name.endswith(".pyi") for name in stubs)


def test_source_tree_is_left_as_it_was(package):
    assert git_status() == package.status
    # setuptools' scratch stays in the build tree's wheel/ directory.
    assert {path.name for path in package.tree.iterdir()} - package.tree_entries <= {"wheel"}


def load_setup():
    spec = importlib.util.spec_from_file_location("corvane_setup", REPO / "setup.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# (what the tree's CMakeCache.txt says, the refusal). Such trees are refused before anything is built in them.
REFUSED_TREES = [
    # The sanitizer tree: a Debug build, whose module needs the sanitizer runtime preloaded.
    ("CMAKE_BUILD_TYPE:STRING=Debug\nCMAKE_HOME_DIRECTORY:INTERNAL={repo}\n", "is a Debug build"),
    # A cache without a build type builds without optimisation.
    ("CMAKE_BUILD_TYPE:STRING=\nCMAKE_HOME_DIRECTORY:INTERNAL={repo}\n", "is a build-type-less build"),
    # An optimised tree with sanitizer flags.
    ("CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\nCMAKE_HOME_DIRECTORY:INTERNAL={repo}\n"
     "CMAKE_CXX_FLAGS:STRING=-fsanitize=address\n", "is built with sanitizers"),
    # The tree of another checkout would package that checkout's module.
    ("CMAKE_BUILD_TYPE:STRING=Release\nCMAKE_HOME_DIRECTORY:INTERNAL=/elsewhere/corvane\n",
     "was configured for the sources in /elsewhere/corvane"),
]


@pytest.mark.parametrize("cache, refusal", REFUSED_TREES, ids=["debug", "no-build-type", "sanitizers", "other"])
def test_build_step_refuses_trees_it_cannot_package(tmp_path, cache, refusal):
    setup_module = load_setup()
    (tmp_path / "CMakeCache.txt").write_text(cache.format(repo=REPO))
    with pytest.raises(setup_module.SetupError, match=refusal):
        setup_module.checked_entries(tmp_path)

