" Scripts for blockcfg end in .src.
autocmd BufRead,BufNewFile *.src setfiletype blockcfg
