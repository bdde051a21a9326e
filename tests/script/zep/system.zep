; Environment variables, the clock, sleeping and counting cycles.

; setenv stores the loadable text of its value.
probe setenv "ZEPHEL_TEST_VAR" "abc"
probe getenv "ZEPHEL_TEST_VAR"
probe setenv "ZEPHEL_TEST_VAR" 42
probe getenv "ZEPHEL_TEST_VAR"
setenv "ZEPHEL_TEST_VAR" [a b]
probe getenv "ZEPHEL_TEST_VAR"
setenv "ZEPHEL_TEST_VAR" "caf^(E9)"
probe getenv "ZEPHEL_TEST_VAR"
setenv "ZEPHEL_TEST_VAR" none
probe getenv "ZEPHEL_TEST_VAR"
probe getenv "ZEPHEL_TEST_NEVER_SET"
probe error? try [setenv "" "x"]
probe error? try [setenv "A=B" "x"]

; The clock.
probe time? now
probe date? now/date

; cpu-cycles runs its block n times (once for a negative n, never for 0).
probe cpu-cycles 0 [print "never"]
probe int? cpu-cycles 3 [nop]
probe int? cpu-cycles -5 [print "once"]
probe try [cpu-cycles 1 [nop undefined-y]]

; sleep.
sleep 0
sleep 0.01
sleep -1
probe try [sleep "x"]
