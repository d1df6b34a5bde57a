" :compiler blockcfg, then :make, checks the current script with
" blockcfg-check and puts each diagnostic in the quickfix list at its line
" and column (columns count bytes, as Vim's do).
if exists('current_compiler')
  finish
endif
let current_compiler = 'blockcfg'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

CompilerSet makeprg=blockcfg-check\ --color=never\ %:S
" file:line:column: severity: message; notes join the diagnostic before them;
" the shown source line and its caret are not diagnostics.
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:%l:%c:\ note:\ %m,
      \%f:\ %trror:\ %m,
      \%-G\ \ %.%#
