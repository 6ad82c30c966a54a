# Turns a program's --help text into its manual page, so the two cannot differ.
#   awk -v name=kestrel -v section=6 -v summary="..." -v date=YYYY-MM-DD -v version=0.1 -v seealso="kmvtool(1)" \
#       -f help2man.awk HELP [SECTIONS]
# The first line ("Usage: ...") is the synopsis; unindented lines ending in a
# colon are subsection headings; other unindented lines are running text,
# filled. An indented line starts an entry: its term, then, after two or more
# spaces, the start of its text; lines indented further go on with the text,
# and lines indented beyond the text's own column are kept as laid out.
# SECTIONS, written the same way, adds whole sections: a line in capitals
# alone (EXIT STATUS, FILES) starts one.
function escape(line) {
  gsub(/\\/, "\\e", line)
  gsub(/-/, "\\-", line)
  gsub(/'/, "\\(aq", line)
  gsub(/"/, "\\(dq", line)
  if (line ~ /^[.]/) line = "\\&" line
  return line
}
function indentOf(line) {
  match(line, /^ */)
  return RLENGTH
}
# Leaves kept lines, if any, for filled text again.
function fill() {
  if (kept) print ".fi"
  kept = 0
}
function startEntry(line, at, gap) {
  fill()
  line = substr(line, at + 1)
  # The term ends at the first run of two or more spaces.
  gap = match(line, /  +/)
  print ".TP"
  if (!gap) {
    print escape(line)
    textColumn = -1
    return
  }
  print escape(substr(line, 1, gap - 1))
  print escape(substr(line, gap + RLENGTH))
  textColumn = at + gap - 1 + RLENGTH
}
BEGIN {
  print ".TH " toupper(name) " " section " " date " \"" name " " version "\""
  print ".nh"
  print ".ad l"
  print ".SH NAME"
  print name " \\- " summary
  entryColumn = -1
}
NR == 1 {
  sub(/^[Uu]sage: */, "")
  print ".SH SYNOPSIS"
  print escape($0)
  print ".SH DESCRIPTION"
  next
}
/^$/ { fill(); entryColumn = -1; print ".PP"; next }
/^[A-Z][A-Z ]*$/ { fill(); entryColumn = -1; print ".SH " ($0 ~ / / ? "\"" $0 "\"" : $0); next }
/^[^ ].*:$/ { fill(); entryColumn = -1; sub(/:$/, ""); print ".SS " escape($0); next }
/^[^ ]/ {
  fill()
  # Running text after entries starts a paragraph of its own.
  if (entryColumn >= 0) print ".PP"
  entryColumn = -1
  print escape($0)
  next
}
{
  at = indentOf($0)
  if (entryColumn < 0 || at <= entryColumn) {
    entryColumn = at
    startEntry($0, at)
  } else if (textColumn < 0) {
    # The entry's text starts on its own line: that line sets its column.
    textColumn = at
    print escape(substr($0, at + 1))
  } else if (at <= textColumn) {
    fill()
    print escape(substr($0, at + 1))
  } else {
    if (!kept) print ".nf"
    kept = 1
    print escape(substr($0, textColumn + 1))
  }
}
END {
  fill()
  if (seealso != "") {
    print ".SH \"SEE ALSO\""
    print seealso
  }
}
