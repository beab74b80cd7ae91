"""Runs orca, Debian's /usr/bin/orca unchanged, with its debug log written
line by line: orca leaves the file to Python's block buffering, and a test
reads what orca speaks from it while orca runs. Arguments are orca's."""
import builtins
import runpy
import sys

_open = builtins.open
_log = sys.argv[sys.argv.index("--debug-file") + 1]


def _line_buffered(file, mode="r", *args, **kwargs):
    if file == _log and "w" in mode and "b" not in mode:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
