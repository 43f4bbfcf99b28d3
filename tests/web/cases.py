"""The runner the page's, the server's and the Windows version's test files share: each test_ method of a suite, one
after another, in the form ctest's log shows (a line per case, the traceback of a failure, one closing count); the
failure their checks raise; and the one way they wait for what the program shows."""

import os
import time
import traceback


class Failure(AssertionError):
    pass


class Skipped(Exception):
    """A check this case cannot make here, and why: said in the log, never a silent pass."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def note_wait(what, took, deadline):
    """A wait that ended in time, against its deadline: said on the test's output when it took more than half of it
    (the deadline is then nearer than it should be), and written to the file LANDER_WAIT_LOG names, when set, for
    tools/soak-tests' slowest wait."""
    if took > deadline / 2:
        print(f"slow wait: {what}: {took:.1f} s of its {deadline:.0f} s", flush=True)
    log = os.environ.get("LANDER_WAIT_LOG")
    if log:
        with open(log, "a", encoding="utf-8") as out:
            out.write(f"{took:.3f}\t{deadline:.0f}\t{what}\n")


def wait_until(what, condition, deadline, pause=lambda: time.sleep(0.05), failed=lambda: ""):
    """Asks `condition` until it gives something true, which it returns, with `pause` between two asks. The deadline
    (seconds) is a safety net, never a measure: past it the failure says what never came and how long it was waited
    for, with what `failed` adds (the program's errors, say)."""
    began = time.monotonic()
    while True:
        result = condition()
        took = time.monotonic() - began
        if result:
            note_wait(what, took, deadline)
            return result
        if took > deadline:
            said = failed()
            raise Failure(f"no {what} within {deadline:.0f} s (waited {took:.1f} s)" + (f"; {said}" if said else ""))
        pause()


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
