"""The runner the page's and the server's test files share: each test_ method of a suite, one after another, in the
form ctest's log shows (a line per case, the traceback of a failure, one closing count)."""

import traceback


def run_cases(suite, names, label):
    """Runs `suite`'s methods `names`; 0 when every one passed and there was one at least, else 1."""
    passed = failed = 0
    for name in sorted(names):
        try:
            getattr(suite, name)()
            passed += 1
            print(f"[  PASSED  ] {name}", flush=True)
        except Exception:
            failed += 1
            print(f"[  FAILED  ] {name}\n{traceback.format_exc()}", flush=True)
    print(f"{label}: {passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1
