# Fish completion of tovik: a file name first, then one of the command words, then nothing.
# The operands of end, search and start are the user's own text or count, so no file is offered
# after the file itself.
complete -c tovik -f
complete -c tovik -n 'test (count (commandline -opc)) -eq 1' -F
complete -c tovik -n 'test (count (commandline -opc)) -eq 2' -a 'end rand search start'
