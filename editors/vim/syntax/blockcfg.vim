" Vim syntax file for scripts translated by blockcfg.
"
" A line is a header, a brace, a keyword line or a comment only in the exact
" form the translator accepts: leading spaces allowed, a tab not, a keyword
" followed by its space, a brace alone on its line. Lines that come close to
" one of these forms without being it (a brace indented with a tab or with
" text after it, a keyword followed by a tab or by nothing) are what the
" translator reads as ordinary statements, and they are marked as likely
" mistakes. Unlike the TextMate grammar, this file looks at one line at a
" time: it does not follow which block a line belongs to.

if exists("b:current_syntax")
  finish
endif

syn match blockcfgComment "^ *//.*$" contains=@Spell
syn match blockcfgFunction "^ *\zsfunction\ze " nextgroup=blockcfgName
syn match blockcfgName " [^(]*" contained contains=blockcfgNameSpace
" White space in a name, past the one space after the keyword.
syn match blockcfgNameSpace "\(^ *function\)\@<!\s" contained
syn match blockcfgBrace "^ *[{}]$"
syn match blockcfgControl "^ *\zs\(sp_sc_flow_if\|sp_sc_flow_while\)\ze "
syn match blockcfgElse "^ *\zselse"

syn match blockcfgSuspect "^ *\zs[{}]\( \+\| *\S.*\)$"
syn match blockcfgSuspect "^\t\+ *\zs\([{}]\|function\|else\|sp_sc_flow_if\|sp_sc_flow_while\)"
syn match blockcfgSuspect "^ *\zs\(sp_sc_flow_if\|sp_sc_flow_while\)\([\t(].*\)\=$"
" The near misses blockcfg-check warns of that one line shows: an empty
" condition, text after else, white space in a function's name.
syn match blockcfgSuspect "^ *\zs\(sp_sc_flow_if\|sp_sc_flow_while\) [ \t]*$"
syn match blockcfgSuspect "\(^ *else\)\@<=.\+"

syn match blockcfgString +"[^"]*"\=+ contains=blockcfgVariable,blockcfgPercent
syn match blockcfgVariable "\$\w*"
syn match blockcfgPercent "%"

hi def link blockcfgComment Comment
hi def link blockcfgFunction Keyword
hi def link blockcfgName Function
hi def link blockcfgBrace Delimiter
hi def link blockcfgControl Conditional
hi def link blockcfgElse Conditional
hi def link blockcfgSuspect Error
hi def link blockcfgNameSpace Error
hi def link blockcfgString String
hi def link blockcfgVariable Identifier
hi def link blockcfgPercent SpecialChar

let b:current_syntax = "blockcfg"
