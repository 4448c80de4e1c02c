# fish completion for modpeek-scan: its options, the values of --format and --color, the keys of
# --fields, and paths.
complete -c modpeek-scan -l format -x -a 'jsonl text tsv csv html' -d 'How the records are written'
# The keys, comma-separated, from the program's own list of every key a record may hold.
complete -c modpeek-scan -l fields -x -a "(__fish_complete_list , 'modpeek-scan --fields=help')" -d 'A key of the records'
complete -c modpeek-scan -l width -x -d "The text report's columns"
complete -c modpeek-scan -l color -x -a 'auto always never' -d 'Colour the text report'
complete -c modpeek-scan -s j -l jobs -x -d 'Threads that examine files'
complete -c modpeek-scan -l max-depth -x -d 'Walk at most N levels below each path'
complete -c modpeek-scan -l files0-from -r -F -d 'Scan the NUL-ended paths in FILE'
complete -c modpeek-scan -l files-from -r -F -d 'Scan the paths in FILE, one a line'
complete -c modpeek-scan -s L -l follow -d 'Follow symbolic links inside folders too'
complete -c modpeek-scan -s x -l one-file-system -d 'Stay on the file system of each path'
complete -c modpeek-scan -l summary -d 'A table of the formats and their counts'
complete -c modpeek-scan -l headers-only -d 'Read the headers alone, without the module player'
complete -c modpeek-scan -l player-timeout -x -d 'Seconds the module player may take a file'
complete -c modpeek-scan -s z -l archives -d 'Open archives: a record for each member'
complete -c modpeek-scan -l hash -d "Add the hash of each file's contents"
complete -c modpeek-scan -l update -r -F -d 'Copy the records of unchanged files from the catalogue FILE'
complete -c modpeek-scan -l sid-lengths -r -F -d 'The SID collection\'s table of song lengths'
complete -c modpeek-scan -s h -l help -d 'Show the help'
complete -c modpeek-scan -s V -l version -d 'Show the version'
