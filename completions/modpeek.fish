# fish completion for modpeek: its options, the values of --color, and file names.
complete -c modpeek -l ascii -d 'ASCII stand-ins for the screen glyphs'
complete -c modpeek -l color -x -a 'auto always never' -d 'Colours on a terminal, always, or never'
complete -c modpeek -s h -l help -d 'Show the usage screen'
complete -c modpeek -l version -d 'Show the version'
