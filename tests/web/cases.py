"""The runner the page's, the server's and the Windows version's test files share: each test_ method of a suite, one
after another, in the form ctest's log shows (a line per case, the traceback of a failure, one closing count); and
the failure their checks raise."""

import time
import traceback


class Failure(AssertionError):
    pass


class Skipped(Exception):
    """A check this case cannot make here, and why: said in the log, never a silent pass."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_cases(suite, names, label, timed=False):
    """Runs `suite`'s methods `names`; 0 when none failed and one passed at least, else 1; a case that raises Skipped
    is said skipped, with its reason. When `timed`, each passed case's line says how long it took."""
    passed = failed = skipped = 0
    for name in sorted(names):
        began = time.monotonic()
        try:
            getattr(suite, name)()
            passed += 1
            took = f" ({time.monotonic() - began:.1f} s)" if timed else ""
            print(f"[  PASSED  ] {name}{took}", flush=True)
        except Skipped as why:
            skipped += 1
            print(f"[  SKIPPED ] {name}: {why}", flush=True)
        except Exception:
            failed += 1
            print(f"[  FAILED  ] {name}\n{traceback.format_exc()}", flush=True)
    print(f"{label}: {passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 0 if failed == 0 and passed > 0 else 1
