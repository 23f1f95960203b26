# The benchmark chart: median time against file size, log-log, for rand against shuf -n 1 and end
# against tac. Called by bench/run as: gnuplot -e "data='FILE'; output='PNG'" bench/chart.gnuplot
# The data file's columns: size in MiB, then the medians in seconds of rand, shuf -n 1, end, tac.
set terminal pngcairo size 900,560 font "sans,11"
set output output
set title "Median wall time against file size (LF files)"
set xlabel "file size (MiB)"
set ylabel "median wall time (s)"
set logscale xy
set format y "10^{%L}"
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set key top left box opaque
set xrange [0.5:2048]
plot data using 1:2 with linespoints lw 2 pt 7 lc rgb "#1f77b4" title "tovik rand", \
     data using 1:3 with linespoints lw 2 pt 5 dt 2 lc rgb "#1f77b4" title "shuf -n 1", \
     data using 1:4 with linespoints lw 2 pt 7 lc rgb "#d62728" title "tovik end", \
     data using 1:5 with linespoints lw 2 pt 5 dt 2 lc rgb "#d62728" title "tac"
