# Writes the reference of the checker's diagnostics as one HTML page, with an
# anchor for each diagnostic's name (diagnostics.html#tab-indent): what it
# means, an example and the fix from the checker's man page; its severity,
# summary and message from the table of diagnostics; why it matters and how
# to turn it off from its severity. The page is made from the two at every
# build and refuses to be made where they disagree, so the table, the man
# page and the reference cannot drift apart. Script mode, so that every
# build (cross builds and the WebAssembly one too) makes it the same way:
#
#   cmake -DTABLE=syntax/diagnostics.def -DPAGE=blockcfg-check.1
#         -DOUT=diagnostics.html -DVERSION=1.2.3 -P diagnostic-reference.cmake
#
# The man page is read line by line with string(FIND), not as a list, so
# that its semicolons and brackets stay text; only the table is split into
# a list, with those characters put aside first.
cmake_minimum_required(VERSION 3.20)
foreach(input TABLE PAGE OUT VERSION)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "diagnostic-reference: -D${input}= is missing")
  endif()
endforeach()

string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(ASCII 4 font)        # followed by B, I or R: a change of font
string(ASCII 5 backslash)   # a backslash the page shows, kept from the escapes

function(fail what)
  message(FATAL_ERROR "diagnostic-reference: ${what}")
endfunction()

function(html_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# ---- The table

# A message template as a reader sees it: each argument as an ellipsis, each
# choice as its alternatives between brackets.
function(render_template text out)
  html_escape("${text}" text)
  string(REPLACE "%%" "${font}percent" text "${text}")
  while(text MATCHES "%select[{]([^}]*)[}][0-9]")
    set(choice "${CMAKE_MATCH_1}")
    string(REPLACE "|" " | " choice "${choice}")
    string(REPLACE "${CMAKE_MATCH_0}" "<span class=\"choice\">[${choice}]</span>" text "${text}")
  endwhile()
  string(REGEX REPLACE "%[0-9]" "<var>&hellip;</var>" text "${text}")
  if(text MATCHES "%")
    fail("a message template holds a '%' that is no argument: ${text}")
  endif()
  string(REPLACE "${font}percent" "%" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The C string literals at the start of `text`, joined; what follows them in
# `rest`.
function(take_literals text out rest)
  set(joined "")
  while(text MATCHES "^[ \n]*\"(([^\"\\\\]|\\\\.)*)\"")
    string(LENGTH "${CMAKE_MATCH_0}" length)
    string(SUBSTRING "${text}" ${length} -1 text)
    string(APPEND joined "${CMAKE_MATCH_1}")
  endwhile()
  string(REPLACE "\\\"" "\"" joined "${joined}")
  string(REPLACE "\\\\" "\\" joined "${joined}")
  set(${out} "${joined}" PARENT_SCOPE)
  set(${rest} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${TABLE}" table)
string(REPLACE ";" "${semicolon}" table "${table}")
string(REPLACE "[" "${open_bracket}" table "${table}")
string(REPLACE "]" "${close_bracket}" table "${table}")
# A row begins a line with "DIAG(" and goes on over the indented lines.
string(ASCII 6 row_start)
string(REPLACE "\nDIAG(" "\n${row_start}DIAG(" table "${table}")
string(REGEX MATCHALL "${row_start}DIAG\\([^\n]*\n([ ]+[^\n]*\n)*" rows "${table}")
set(entries "")
foreach(row IN LISTS rows)
  string(REPLACE "${semicolon}" ";" row "${row}")
  string(REPLACE "${open_bracket}" "[" row "${row}")
  string(REPLACE "${close_bracket}" "]" row "${row}")
  if(NOT row MATCHES "^${row_start}DIAG\\(([a-z0-9_]+), \"([a-z-]*)\", ([a-z]+), ([a-z]+), ([a-z]+),")
    fail("a row of the table is not read: ${row}")
  endif()
  set(name "${CMAKE_MATCH_2}")
  set(level "${CMAKE_MATCH_3}")
  set(checked "${CMAKE_MATCH_4}")
  set(silent "${CMAKE_MATCH_5}")
  string(LENGTH "${CMAKE_MATCH_0}" length)
  string(SUBSTRING "${row}" ${length} -1 rest)
  take_literals("${rest}" summary rest)
  if(NOT rest MATCHES "^,")
    fail("the row of '${name}' has no summary")
  endif()
  string(SUBSTRING "${rest}" 1 -1 rest)
  take_literals("${rest}" template rest)
  if(name STREQUAL "" OR NOT checked STREQUAL "checked" OR level STREQUAL "note")
    continue()
  endif()
  list(APPEND entries "${name}")
  set(level_${name} "${level}")
  set(silent_${name} "${silent}")
  html_escape("${summary}" summary_${name})
  render_template("${template}" message_${name})
endforeach()

# ---- The man page

# Roff's escapes and fonts as HTML: bold is literal text, italic a word to
# put in its place. The HTML's semicolons stay aside until the end, so that
# the table can be a list.
set(roff_escapes "\\-" "\\(em" "\\(aq" "\\(dq" "\\(no" "\\(:u" "\\(:U" "\\(lq" "\\(rq" "\\(Bq" "\\fB" "\\fI"
    "\\fR" "\\fP")
set(roff_escapes_html "-" "&mdash${semicolon}" "'" "&quot${semicolon}" "&not${semicolon}" "&uuml${semicolon}"
    "&Uuml${semicolon}" "&ldquo${semicolon}" "&rdquo${semicolon}" "&bdquo${semicolon}" "${font}B" "${font}I"
    "${font}R" "${font}R")
function(render_text text out)
  string(REPLACE "\\e" "${backslash}" text "${text}")
  string(REPLACE "\\&" "" text "${text}")
  html_escape("${text}" text)
  foreach(escape html IN ZIP_LISTS roff_escapes roff_escapes_html)
    string(REPLACE "${escape}" "${html}" text "${text}")
  endforeach()
  if(text MATCHES "\\\\.?.?.?")
    fail("an escape the reference does not know: '${CMAKE_MATCH_0}'")
  endif()
  string(REPLACE "${backslash}" "\\" text "${text}")
  string(REPLACE "${semicolon}" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A paragraph's changes of font as tags, each closed where the next begins.
function(render_fonts text out)
  set(html "")
  set(open "")
  while(TRUE)
    string(FIND "${text}" "${font}" at)
    if(at EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${at} before)
    math(EXPR after "${at} + 1")
    string(SUBSTRING "${text}" ${after} 1 next)
    math(EXPR after "${at} + 2")
    string(SUBSTRING "${text}" ${after} -1 text)
    string(APPEND html "${before}")
    if(open)
      string(APPEND html "</${open}>")
      set(open "")
    endif()
    if(next STREQUAL "B")
      set(open "code")
    elseif(next STREQUAL "I")
      set(open "var")
    endif()
    if(open)
      string(APPEND html "<${open}>")
    endif()
  endwhile()
  string(APPEND html "${text}")
  if(open)
    string(APPEND html "</${open}>")
  endif()
  string(REPLACE "<code></code>" "" html "${html}")
  string(REPLACE "<var></var>" "" html "${html}")
  set(${out} "${html}" PARENT_SCOPE)
endfunction()

# A font request (.B, .BR, .IR, ...) as text with changes of font: its
# arguments alternate between its letters' fonts, without spaces, except
# that .B and .I set all their words in one font.
function(render_request request arguments out)
  string(LENGTH "${request}" fonts)
  set(text "")
  set(index 0)
  while(TRUE)
    string(REGEX REPLACE "^ +" "" arguments "${arguments}")
    if(arguments STREQUAL "")
      break()
    endif()
    if(arguments MATCHES "^\"(([^\"]|\"\")*)\"")
      set(word "${CMAKE_MATCH_1}")
      string(REPLACE "\"\"" "\"" word "${word}")
    else()
      string(REGEX MATCH "^[^ ]+" word "${arguments}")
      set(CMAKE_MATCH_0 "${word}")
    endif()
    string(LENGTH "${CMAKE_MATCH_0}" length)
    string(SUBSTRING "${arguments}" ${length} -1 arguments)
    if(fonts EQUAL 1)
      if(index EQUAL 0)
        string(APPEND text "\\f${request}")
      else()
        string(APPEND text " ")
      endif()
      string(APPEND text "${word}")
    else()
      math(EXPR which "${index} % 2")
      string(SUBSTRING "${request}" ${which} 1 letter)
      string(APPEND text "\\f${letter}${word}")
    endif()
    math(EXPR index "${index} + 1")
  endwhile()
  set(${out} "${text}\\fR" PARENT_SCOPE)
endfunction()

file(READ "${PAGE}" page)
if(NOT page MATCHES "\n$")
  string(APPEND page "\n")
endif()
set(section "")
set(entry "")        # the diagnostic whose entry is being read
set(take_tag FALSE)  # the line after .TP names an entry
set(example FALSE)
set(paragraph "")
set(prose "")        # what the page says before its entries, by section

# HTML for the entry being read, or for the section before its entries.
function(emit html)
  if(entry STREQUAL "")
    set(prose_${section_id} "${prose_${section_id}}${html}" PARENT_SCOPE)
  else()
    set(body_${entry} "${body_${entry}}${html}" PARENT_SCOPE)
  endif()
endfunction()

# The paragraph read so far, closed, at the end of the entry or section.
macro(close_paragraph)
  if(NOT paragraph STREQUAL "")
    render_fonts("${paragraph}" closed)
    if(closed MATCHES "^Fix: ")
      string(REGEX REPLACE "^Fix: " "<strong>Fix:</strong> " closed "${closed}")
      set(closed "<p class=\"fix\">${closed}</p>\n")
    else()
      set(closed "<p>${closed}</p>\n")
    endif()
    emit("${closed}")
    set(paragraph "")
  endif()
endmacro()

set(sections "")
while(NOT page STREQUAL "")
  string(FIND "${page}" "\n" at)
  string(SUBSTRING "${page}" 0 ${at} line)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${page}" ${at} -1 page)

  if(example)
    if(line STREQUAL ".EE")
      set(example FALSE)
      emit("</pre>\n")
    else()
      render_text("${line}" shown)
      string(REPLACE "${font}B" "" shown "${shown}")
      string(REPLACE "${font}I" "" shown "${shown}")
      string(REPLACE "${font}R" "" shown "${shown}")
      emit("${shown}\n")
    endif()
    continue()
  endif()

  if(line MATCHES "^\\.SH (.*)$")
    set(section "${CMAKE_MATCH_1}")
    close_paragraph()
    string(REPLACE " " "_" section_id "${section}")
    set(entry "")
    list(APPEND sections "${section_id}")
    continue()
  endif()
  set(kept_section FALSE)
  if(section STREQUAL "ERRORS" OR section STREQUAL "WARNINGS" OR section STREQUAL "SILENCING WARNINGS"
     OR section STREQUAL "NOTES")
    set(kept_section TRUE)
  endif()
  if(NOT kept_section)
    continue()
  endif()

  if(take_tag)
    set(take_tag FALSE)
    if(NOT line MATCHES "^\\.B ([a-z\\\\-]+)$")
      fail("an entry of ${section} is not named as '.B name': ${line}")
    endif()
    string(REPLACE "\\-" "-" entry "${CMAKE_MATCH_1}")
    set(expected error)
    if(section STREQUAL "WARNINGS")
      set(expected warning)
    endif()
    if(NOT DEFINED level_${entry})
      fail("the man page's ${section} name '${entry}', which the table does not report")
    elseif(NOT level_${entry} STREQUAL expected)
      fail("'${entry}' stands under ${section} but the table makes it a ${level_${entry}}")
    elseif(DEFINED body_${entry})
      fail("'${entry}' has two entries in the man page")
    endif()
    set(body_${entry} "")
    continue()
  endif()
  if(line STREQUAL ".TP")
    close_paragraph()
    set(take_tag TRUE)
    continue()
  endif()
  if(line STREQUAL ".PP" OR line STREQUAL ".RS" OR line STREQUAL ".RE")
    close_paragraph()
    continue()
  endif()
  if(line STREQUAL ".EX")
    close_paragraph()
    set(example TRUE)
    emit("<pre>")
    continue()
  endif()
  if(line MATCHES "^\\.(BR|RB|BI|IB|IR|RI|B|I)( (.*))?$")
    render_request("${CMAKE_MATCH_1}" "${CMAKE_MATCH_3}" line)
  elseif(line MATCHES "^\\.")
    fail("a request the reference does not know: ${line}")
  endif()
  render_text("${line}" shown)
  if(NOT paragraph STREQUAL "")
    string(APPEND paragraph "\n")
  endif()
  string(APPEND paragraph "${shown}")
endwhile()
close_paragraph()

# ---- The page

set(toc "")
set(all "")
foreach(name IN LISTS entries)
  if(NOT DEFINED body_${name})
    fail("'${name}' is in the table but has no entry in the man page's ERRORS or WARNINGS")
  endif()
  if(NOT body_${name} MATCHES "<pre>" OR NOT body_${name} MATCHES "<p class=\"fix\">")
    fail("the man page's entry of '${name}' lacks an example or a 'Fix:' paragraph")
  endif()
  set(level "${level_${name}}")
  string(SUBSTRING "${summary_${name}}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${summary_${name}}" 1 -1 summary)
  set(summary "${first}${summary}")
  string(APPEND toc "<tr><td><a href=\"#${name}\">${name}</a></td><td class=\"${level}\">${level}</td>"
                    "<td>${summary_${name}}</td></tr>\n")
  if(level STREQUAL "warning")
    string(CONCAT matters "<p><strong>Why it matters:</strong> the translator says nothing here, so without the "
                "checker the mistake shows only in the console, or in the files it writes. Under <code>-Werror</code> "
                "a build stops at it.</p>\n")
    string(CONCAT off "<p><strong>Turning it off:</strong> <code>-Wno-${name}</code> on the command line for a whole run"
            "; a comment line <code>// blockcfg-check: disable=${name}</code> right above the line for that "
            "line, or before the first function for the whole file. An editor offers that comment as a quick "
            "fix.</p>\n")
  else()
    if(silent_${name} STREQUAL "silent")
      set(stops "fails with status 1 without a message")
    else()
      set(stops "fails with this message and status 1")
    endif()
    string(CONCAT matters "<p><strong>Why it matters:</strong> <code>blockcfg</code> ${stops} where it meets this, so "
                "the console does not get the whole script.</p>\n")
    string(CONCAT off "<p><strong>Turning it off:</strong> an error cannot be turned off, since the translator "
            "refuses the script; only the fix ends it.</p>\n")
  endif()
  string(APPEND all "<section id=\"${name}\">\n<h3><a href=\"#${name}\">${name}</a> "
                    "<span class=\"${level}\">${level}</span></h3>\n"
                    "<p class=\"summary\">${summary}.</p>\n"
                    "<p class=\"message\">The message: <q>${message_${name}}</q></p>\n"
                    "${body_${name}}${matters}${off}</section>\n")
endforeach()

file(WRITE "${OUT}" "<!doctype html>
<html lang=\"en\">
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>blockcfg ${VERSION}: the checker's diagnostics</title>
<style>
:root { color-scheme: light dark; --fg: #1b1b1b; --bg: #fff; --code: #f2f2f2; --link: #0645ad;
        --warning: #7a4d00; --error: #a30000; }
@media (prefers-color-scheme: dark) {
  :root { --fg: #e6e6e6; --bg: #161616; --code: #262626; --link: #8ab4f8; --warning: #f0c050; --error: #ff8080; }
}
body { max-width: 46em; margin: 2em auto; padding: 0 1em; font: 16px/1.5 system-ui, sans-serif;
       color: var(--fg); background: var(--bg); }
a { color: var(--link); }
code, pre, var { font-family: ui-monospace, monospace; font-size: 0.92em; }
var { font-style: italic; }
pre { background: var(--code); padding: 0.6em 0.8em; overflow-x: auto; }
table { border-collapse: collapse; }
td { padding: 0.2em 0.6em 0.2em 0; vertical-align: top; }
.warning { color: var(--warning); }
.error { color: var(--error); }
h3 span { font-size: 0.8em; font-weight: normal; }
section { border-top: 1px solid var(--code); margin-top: 1.5em; }
section:target { outline: 2px solid var(--link); outline-offset: 0.5em; }
</style>
<h1>The checker's diagnostics</h1>
<p><code>blockcfg-check</code>, the language server and the playground report each of these by its name,
after the message (<code>[-Wtab-indent]</code>), and link here. An <em>error</em> is a condition on which
<code>blockcfg</code> fails, with the same message; a <em>warning</em> is a line that translates without
complaint but almost surely means something else. This page is made from the checker's table of
diagnostics and from <code>blockcfg-check(1)</code>, which says the same at more length.</p>
<table>
${toc}</table>
<h2>Errors and warnings</h2>
${all}<h2 id=\"silencing\">Silencing warnings</h2>
${prose_SILENCING_WARNINGS}<h2 id=\"notes\">Notes</h2>
${prose_NOTES}<p><small>blockcfg ${VERSION}</small></p>
</html>
")
