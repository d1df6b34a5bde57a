" A .src file is a blockcfg script when it says so in a modeline
" (vim: ft=blockcfg), when one of its first 50 lines is a function header
" (the first may be the very mistake the checker finds), when it is a new
" file, or when it stands in a folder of g:blockcfg_script_folders (a list
" of folders whose .src files are all scripts). A .src file written as a
" script for the first time becomes one. Other .src files are left alone.
function! s:InScriptFolder() abort
  let file = fnamemodify(expand('<afile>'), ':p')
  for folder in get(g:, 'blockcfg_script_folders', [])
    let prefix = fnamemodify(expand(folder), ':p')
    if prefix !~# '/$'
      let prefix .= '/'
    endif
    if strpart(file, 0, strlen(prefix)) ==# prefix
      return 1
    endif
  endfor
  return 0
endfunction

function! s:DetectBlockcfg() abort
  if s:InScriptFolder()
    setfiletype blockcfg
    return
  endif
  for lnum in range(1, min([line('$'), 50]))
    if getline(lnum) =~# '^ *function '
      setfiletype blockcfg
      return
    endif
  endfor
endfunction

autocmd BufRead *.src call s:DetectBlockcfg()
autocmd BufNewFile *.src setfiletype blockcfg
autocmd BufWritePost *.src if &filetype ==# '' | call s:DetectBlockcfg() | endif
