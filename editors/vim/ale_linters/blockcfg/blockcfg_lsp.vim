" blockcfg-lsp for ALE: the checker's diagnostics as you type, go to
" definition, references, rename and completion in blockcfg scripts. The
" server's workspace is the project's root, the folder of the nearest .git
" (else the script's own folder), so that the project's scripts are
" checked together. ALE loads this file itself when it is on 'runtimepath'.

call ale#Set('blockcfg_lsp_executable', 'blockcfg-lsp')

function! ale_linters#blockcfg#blockcfg_lsp#ProjectRoot(buffer) abort
    let l:git = ale#path#FindNearestDirectory(a:buffer, '.git')

    return empty(l:git) ? fnamemodify(bufname(a:buffer), ':p:h') : fnamemodify(l:git, ':h:h')
endfunction

call ale#linter#Define('blockcfg', {
\   'name': 'blockcfg_lsp',
\   'lsp': 'stdio',
\   'executable': {buffer -> ale#Var(buffer, 'blockcfg_lsp_executable')},
\   'command': '%e',
\   'project_root': function('ale_linters#blockcfg#blockcfg_lsp#ProjectRoot'),
\})
