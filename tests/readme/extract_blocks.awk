# Writes each fenced code block of a Markdown file to OUT/NN.LANG (LANG is
# the fence's info string). A line "<!-- same as PATH -->" right before a
# fence also writes PATH into OUT/NN.LANG.same.
BEGIN { n = 0; inblock = 0; same = "" }
inblock == 0 && /^<!-- same as [^ ]+ -->$/ { same = $4; next }
inblock == 0 && /^```/ {
    n++
    lang = substr($0, 4)
    file = sprintf("%s/%02d.%s", OUT, n, lang == "" ? "text" : lang)
    printf "" > file
    if (same != "") { print same > (file ".same"); close(file ".same") }
    same = ""
    inblock = 1
    next
}
inblock == 1 && /^```$/ { close(file); inblock = 0; next }
inblock == 1 { print > file; next }
/[^ \t]/ { same = "" }
