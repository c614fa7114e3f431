"""Memory figures of the running process for the Python benchmarks: fields of
/proc/self/status and the reset of its peak resident size (VmHWM)."""


def status_kb(field):
    """The value of `field` (for example "VmRSS" or "VmHWM") in kB."""
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/self/status")


def reset_peak():
    """Resets VmHWM to the current resident size; False where the kernel does not allow it."""
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False
