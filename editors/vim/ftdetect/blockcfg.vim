" A .src file is a blockcfg script when it says so in a modeline
" (vim: ft=blockcfg), or when its first line that is neither empty nor a
" comment is a function header. Other .src files are left alone.
function! s:DetectBlockcfg() abort
  for lnum in range(1, min([line('$'), 50]))
    let text = getline(lnum)
    if text =~# '^ *$' || text =~# '^ *//'
      continue
    endif
    if text =~# '^ *function '
      setfiletype blockcfg
    endif
    return
  endfor
endfunction
autocmd BufRead,BufNewFile *.src call s:DetectBlockcfg()
