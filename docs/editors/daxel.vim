" Vim syntax file for Daxel scripts (*.dx).
" Install: copy to ~/.vim/syntax/daxel.vim and add to ~/.vimrc:
"   autocmd BufRead,BufNewFile *.dx setfiletype daxel
if exists("b:current_syntax")
  finish
endif

setlocal iskeyword=@,48-57,33,38,39,42,43,45,46,60-63,95,124,126

syn match   daxelComment      ";.*$"
syn region  daxelString       start=+"+ skip=+\^.+ end=+"+ end=+$+
syn region  daxelBraced       start=+{+ skip=+\^.+ end=+}+ contains=daxelBraced
syn match   daxelChar         +#"\^\=.\="+
syn region  daxelBinary       start=+#{+ end=+}+
syn match   daxelIssue        "#[^ \t\r\n\[\](){}\";]\+"
syn match   daxelFile         "%[^ \t\r\n\[\](){}\";]*"
syn match   daxelNumber       "\<[-+]\=\d[0-9.,']*\([eE][-+]\=\d\+\)\=\>"
syn match   daxelPair         "\<[-+]\=\d\+x[-+]\=\d\+\>"
syn match   daxelTime         "\<[-+]\=\d\+:\d\+\(:\d\+\)\=\(\.\d\+\)\=\>"
syn match   daxelDate         "\<\d\+[-/]\a\a\a[-/]\d\+\>"
syn match   daxelMoney        "[-+]\=\$\d[0-9.]*"
syn match   daxelSetWord      "\<[^ \t\r\n\[\](){}\";:/]\+\(/[^ \t\r\n\[\](){}\";:]\+\)*:"
syn match   daxelGetWord      ":[^ \t\r\n\[\](){}\";:]\+"
syn match   daxelLitWord      "'[^ \t\r\n\[\](){}\";]\+"
syn match   daxelRefinement   "/[a-zA-Z_][^ \t\r\n\[\](){}\";]*"
syn match   daxelDatatype     "\<[a-z-]\+!"
syn match   daxelUrl          "\<[a-z]\+://[^ \t\r\n\[\](){}\";]*"
syn keyword daxelConstant     true false none on off yes no
syn keyword daxelControl      if either unless case switch while until loop repeat foreach forall forever for break return exit catch throw try attempt do reduce compose func function does has make quit halt
syn keyword daxelHeader       daxel

hi def link daxelComment    Comment
hi def link daxelString     String
hi def link daxelBraced     String
hi def link daxelChar       Character
hi def link daxelBinary     Constant
hi def link daxelIssue      Constant
hi def link daxelFile       String
hi def link daxelUrl        Underlined
hi def link daxelNumber     Number
hi def link daxelPair       Number
hi def link daxelTime       Number
hi def link daxelDate       Number
hi def link daxelMoney      Number
hi def link daxelSetWord    Identifier
hi def link daxelGetWord    Identifier
hi def link daxelLitWord    Special
hi def link daxelRefinement Type
hi def link daxelDatatype   Type
hi def link daxelConstant   Boolean
hi def link daxelControl    Statement
hi def link daxelHeader     PreProc

let b:current_syntax = "daxel"
