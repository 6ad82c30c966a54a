# Turns a program's --help text into its manual page, so the two cannot differ.
#   awk -v name=kestrel -v section=6 -v summary="..." -v date=YYYY-MM-DD -v version=0.1 -v seealso="kmvtool(1)" -f help2man.awk
# The first line ("Usage: ...") is the synopsis; unindented lines ending in a
# colon are headings; other unindented lines are running text; indented lines
# (the option and command tables) are kept as they are laid out.
function escape(line) {
  gsub(/\\/, "\\e", line)
  gsub(/-/, "\\-", line)
  gsub(/'/, "\\(aq", line)
  gsub(/"/, "\\(dq", line)
  if (line ~ /^[.]/) line = "\\&" line
  return line
}
function verbatim(on) {
  if (on && !table) print ".PP\n.nf\n.RS -7"
  if (!on && table) print ".RE\n.fi"
  table = on
}
BEGIN {
  print ".TH " toupper(name) " " section " " date " \"" name " " version "\""
  print ".SH NAME"
  print name " \\- " summary
  table = 0
}
NR == 1 {
  sub(/^[Uu]sage: */, "")
  print ".SH SYNOPSIS"
  print escape($0)
  print ".SH DESCRIPTION"
  next
}
/^$/ { verbatim(0); print ".PP"; next }
/^[ ]/ { verbatim(1); print escape($0); next }
/^[^ ].*:$/ { verbatim(0); sub(/:$/, ""); print ".SS " escape($0); next }
{ verbatim(0); print escape($0) }
END {
  verbatim(0)
  if (seealso != "") {
    print ".SH SEE ALSO"
    print seealso
  }
}
