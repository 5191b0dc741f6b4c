# Reads ctest's Testing/Temporary/LastTest.log and prints, for each test that did not pass, the
# lines that say why: each GoogleTest failure with the lines after it, else the end of its output.
# test.sh prints this after a failed run, so that the last lines of a long log name the cause.
function flush_test(   i, shown, end, begin) {
  if (status == "Test Passed." || name == "") return
  print "---- " name " (" status ")"
  shown = 0
  for (i = 1; i <= count && shown < 60; i++) {
    if (lines[i] ~ /: Failure$|^Google Test trace:|^qz5-test-runner: /) {
      end = i + 8
      for (; i <= count && i <= end && shown < 60; i++) { print substr(lines[i], 1, 300); shown++ }
      i--
    }
  }
  if (shown == 0) {
    begin = count > 20 ? count - 19 : 1
    for (i = begin; i <= count; i++) print substr(lines[i], 1, 300)
  }
}
/^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); count = 0; inOutput = 0; status = ""; next }
/^Output:$/ { inOutput = 1; getline; next }
/^<end of output>$/ { inOutput = 0; next }
inOutput { lines[++count] = $0; next }
/^Test [A-Z][A-Za-z ]*\.$/ { status = $0; flush_test(); name = "" }
