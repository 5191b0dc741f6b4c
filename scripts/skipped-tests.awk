# Reads ctest's Testing/Temporary/LastTest.log and prints one line for each GoogleTest test that
# was skipped, with the reason its skip gave: "skipped: Suite.Test: reason". A ctest test counts as
# skipped only when none of its tests passed; this finds every skipped test of every program.
/^Output:$/ { reason = ""; inReason = 0; next }
/: Skipped$/ { reason = ""; inReason = 1; next }
/^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ {
  name = $4
  if (!(name in seen)) {
    seen[name] = 1
    print "skipped: " name ": " (reason == "" ? "(no reason given)" : reason)
  }
  reason = ""; inReason = 0
  next
}
/^\[ +[A-Z]+ +\]/ { inReason = 0; next }
inReason && $0 != "" { reason = reason == "" ? substr($0, 1, 300) : reason " " substr($0, 1, 300) }
