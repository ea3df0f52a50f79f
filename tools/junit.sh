# The JUnit report of a suite whose cases ran side by side, each leaving the
# word pass or fail in a result file; tools/test-summary.mjs adds the reports
# up. Sourced by the suite scripts:
#   junit_case fuzz "$name" "$dir/$name.result" "$dir/$name.log" "no finding" [seconds]
#   junit_write REPORT.xml fuzz    # fails when a case failed
junit_cases=""
junit_count=0
junit_failures=0

# Prints the case's outcome (with its log's end when it failed) and adds it to the report.
junit_case() {
  local class=$1 name=$2 result=$3 log=$4 passed=$5 seconds=${6:-}
  local time=${seconds:+ time=\"$seconds\"} took=${seconds:+ (${seconds}s)}
  junit_count=$((junit_count + 1))
  if [[ $(cat "$result" 2>/dev/null) == pass ]]; then
    echo "$class $name: $passed$took"
    junit_cases+="<testcase classname=\"$class\" name=\"$name\"$time/>"
  else
    echo "$class $name: FAILED$took, see $log"
    tail -40 "$log"
    junit_failures=$((junit_failures + 1))
    # The report carries the log's first error line, so the summary at the end
    # of the run says why the case failed, not only that it did.
    local reason
    reason=$(grep -a -m1 -E 'ERROR: |runtime error:|SUMMARY: |Failed|FAILED' "$log" 2>/dev/null | cut -c1-200 |
      sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g')
    junit_cases+="<testcase classname=\"$class\" name=\"$name\"$time><failure message=\"${reason:-see $log}\"/></testcase>"
  fi
}

junit_write() {
  local report=$1 suite=$2
  echo "<?xml version=\"1.0\"?><testsuites><testsuite name=\"$suite\" tests=\"$junit_count\" failures=\"$junit_failures\">$junit_cases</testsuite></testsuites>" >"$report"
  ((junit_failures == 0))
}
