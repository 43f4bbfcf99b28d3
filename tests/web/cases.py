"""The runner the page's, the server's and the Windows version's test files share: each test_ method of a suite, one
after another, in the form ctest's log shows (a line per case, the traceback of a failure, one closing count); and
the failure their checks raise."""

import time
import traceback


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_cases(suite, names, label, timed=False):
    """Runs `suite`'s methods `names`; 0 when every one passed and there was one at least, else 1. When `timed`, each
    passed case's line says how long it took."""
    passed = failed = 0
    for name in sorted(names):
        began = time.monotonic()
        try:
            getattr(suite, name)()
            passed += 1
            took = f" ({time.monotonic() - began:.1f} s)" if timed else ""
            print(f"[  PASSED  ] {name}{took}", flush=True)
        except Exception:
            failed += 1
            print(f"[  FAILED  ] {name}\n{traceback.format_exc()}", flush=True)
    print(f"{label}: {passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1
