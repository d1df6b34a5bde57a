" Run by fresh-home in a script Vim opened with the README's set-up and
" ALE: waits for the server's diagnostics, goes to the definition of a call
" in the other script, and writes what came to the file $RESULT.
let s:out = []

function! s:Wait(Condition, seconds) abort
    let l:waited = 0
    while !a:Condition() && l:waited < a:seconds * 20
        sleep 50m
        let l:waited += 1
    endwhile
endfunction

call add(s:out, 'filetype ' . &filetype)
call s:Wait({-> !empty(ale#engine#GetLoclist(bufnr('')))}, 20)
for s:item in ale#engine#GetLoclist(bufnr(''))
    call add(s:out, 'message ' . s:item.text)
endfor
" The call on line 3, at its name.
call cursor(3, 22)
let s:from = bufnr('')
ALEGoToDefinition
call s:Wait({-> bufnr('') != s:from}, 10)
call add(s:out, 'definition ' . expand('%:t') . ':' . line('.'))
call writefile(s:out, $RESULT)
qa!
