# Sourced by the scripts that run sanitized programs: every report is fatal, leaks included, and
# the only leaks forgiven are those listed (with their reason) in tests/sanitizers/lsan.supp.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# intercept_strndup=0: with strict_string_checks the strndup check reads on to a terminating NUL, past
# the length it was given, and libxkbcommon-x11 (under Qt's X11 platform, so every tray test and
# tamb on an X screen) copies atom names that have none: a report about no real overrun.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_strndup=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
