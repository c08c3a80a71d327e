#!/usr/bin/env bash
# Builds the program and the benchmarks in release mode (into build-bench/, or $BUILD_DIR) and
# prints one table of the performance figures, each with its target and whether it is met:
# the real program receiving under Xvfb (bench/receive), the serial component and the port
# layer (bench/serial, bench/portlayer) and the conversion routines (bench/routines), and the
# serial component receiving through Debian's ser2net over loopback
# (bench/serial/net_receive_bench).
# Never part of the test run. Options:
# A second table gives the program's cost at a steady line rate (115200, 921600 and 3 Mbaud):
# a driver writes log lines or random bytes at the rate, and the whole process's CPU share of
# one core, its wake-ups and its resident size over the run are measured, beside the same run of
# Debian's CuteCom when cutecom and xdotool are installed (nothing else uses them). Each figure
# comes with the load average of its runs: the machine may be shared. Options:
#   --runs N            program runs per view (medians are printed; default 3)
#   --mib N             MiB sent in each burst run (default 8)
#   --steady-seconds S  seconds of each steady run (default 60; 0 leaves the steady table out)
#   --frames-seconds S  seconds of the frames run (default 60; 0 leaves it out)
#   --burst-only        the first table only
#   --frames-only       the frames run only
#   --frames-modbus     the frames run with Modbus RTU answers and "Modbus RTU" on (the log
#                       on too, to count frames merged into one row)
#   --plot-only         only the plot's figures (bench/plot)
#   --script-only       only the scripts' figures (bench/script)
#   --quick             one run of 2 MiB, shorter component benchmarks, steady and frames runs of
#                       10 s
# A third, short table is the frames run: frames of 8 to 64 bytes 3 ms apart, cut at a frame gap
# of 1 ms with the traffic window open and following, for 60 s; every frame must be a row of its
# own, and the program's CPU share and resident size over the run are measured.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
runs=3
mib=8
quick=0
steady_seconds=60
steady_only=0
frames_seconds=60
frames_only=0
frames_modbus=0
plot_only=0
script_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --steady-seconds) steady_seconds=$2; shift 2 ;;
    --frames-seconds) frames_seconds=$2; shift 2 ;;
    --burst-only) steady_seconds=0; frames_seconds=0; shift ;;
    --steady-only) steady_only=1; shift ;;
    --frames-only) frames_only=1; shift ;;
    --frames-modbus) frames_modbus=1; shift ;;
    --plot-only) plot_only=1; shift ;;
    --script-only) script_only=1; shift ;;
    --quick) quick=1; runs=1; mib=2; steady_seconds=10; frames_seconds=10; shift ;;
    *) echo "usage: $0 [--runs N] [--mib N] [--steady-seconds S] [--frames-seconds S] [--burst-only] [--steady-only] [--frames-only] [--frames-modbus] [--plot-only] [--script-only] [--quick]" >&2
       exit 2 ;;
  esac
done

bash tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmora routines_bench portlayer_bench serial_bench \
  net_receive_bench \
  receive_driver receive_probe traffic_bench plot_bench plot_window_bench script_bench >/dev/null

# The plot ("波形"): its text reader, the receive path with and without its feed, and its window
# at its loads (docs/performance.md, "The plot").
plot_figures() {
  echo
  echo "The plot: readers and receive path (Google Benchmark)"
  "$build/bench/plot/plot_bench" --benchmark_min_time=1
  echo
  echo "The plot's window (steady 8 x 1000 sets/s, idle, 1,000,000 sets of 8)"
  QT_QPA_PLATFORM=offscreen "$build/bench/plot/plot_window_bench" 10 2>/dev/null
  local seconds=$steady_seconds
  [ "$seconds" = 0 ] && seconds=30
  echo
  echo "The whole program under Xvfb at 921600 baud, lines of 8 values (about 1000 sets/s), $runs x $seconds s;"
  echo "the plot never used, in use with its window closed, and its window open showing 10 s (CPU % of one core)"
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/receive/receive_driver" \
    --program "$build/app/velmora" --probe "$build/bench/receive/libreceive_probe.so" \
    --steady 1 --seconds "$seconds" --runs "$runs" --rates 921600 \
    --only plot_unused,plot_closed,plot_window 2>/dev/null |
    awk '{ v[$1] = $2 }
      END {
        u = v["steady_921600_plot_unused_velmora_cpu_pct"]; c = v["steady_921600_plot_closed_velmora_cpu_pct"]
        w = v["steady_921600_plot_window_velmora_cpu_pct"]
        printf "plot never used          %6.2f %%\n", u
        printf "window closed            %6.2f %%  (%+.0f %% of never used; target <= +10 %%)\n", c, (u > 0 ? (c / u - 1) * 100 : 0)
        printf "window open, 10 s shown  %6.2f %%  (target <= 8 %%)\n", w
      }'
}
if [ "$plot_only" = 1 ]; then
  plot_figures
  exit 0
fi

# Scripts ("脚本"): expect after the record ends a frame, and the CPU of waiting scripts
# (docs/performance.md, "Scripts").
script_figures() {
  echo
  echo "Scripts: expect on a pseudo-terminal, 200 frames; a quiet open port, 3 s each"
  "$build/bench/script/script_bench" 200 | awk '
    { v[$1] = $2 }
    END {
      printf "expect after the frame ends, median  %7.3f ms  (target <= 5)\n", v["script_expect_after_frame_end_median_ms"]
      printf "expect after the frame ends, p95     %7.3f ms\n", v["script_expect_after_frame_end_p95_ms"]
      printf "idle, no script                      %7.3f ms CPU/s\n", v["script_idle_none_cpu_ms_per_s"]
      printf "idle, a script in sleep              %7.3f ms CPU/s\n", v["script_idle_sleep_cpu_ms_per_s"]
      printf "idle, a script in expect             %7.3f ms CPU/s\n", v["script_idle_expect_cpu_ms_per_s"]
      printf "idle, a script in recv               %7.3f ms CPU/s\n", v["script_idle_recv_cpu_ms_per_s"]
    }'
}
if [ "$script_only" = 1 ]; then
  script_figures
  exit 0
fi

results=$(mktemp)
steady=$(mktemp)
frames=$(mktemp)
trap 'rm -f "$results" "$steady" "$frames"' EXIT

frames_table() {
  echo "frames under Xvfb (1 x $frames_seconds s)..." >&2
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/receive/receive_driver" \
    --program "$build/app/velmora" --probe "$build/bench/receive/libreceive_probe.so" \
    --frames 1 --seconds "$frames_seconds" --runs 1 \
    --frames-modbus $frames_modbus --frames-log $frames_modbus >"$frames" || true
  awk -v secs="$frames_seconds" -v load="$load" -v load_after="$(cut -d' ' -f1-3 /proc/loadavg)" \
    -v modbus="$frames_modbus" '
    { v[$1] = $2 }
    function row(what, value, target, met) {
      printf "| %-52s | %20s | %-11s | %-4s |\n", what, value, target, met
    }
    function fig(key, fmt) { return (key in v) ? sprintf(fmt, v[key]) : "n/a" }
    END {
      if (modbus == 1)
        printf "\nFrames: Modbus RTU answers of 8 to 64 bytes 3 ms apart, \"Modbus RTU\" on at 921600 baud (gap 1.75 ms), the log on, traffic window open and following, %s s\n", secs
      else
        printf "\nFrames: 8 to 64 bytes 3 ms apart, frame gap 1 ms, traffic window open and following, %s s\n", secs
      printf "load average before %s, after %s\n\n", load, load_after
      printf "| %-52s | %20s | %-11s | %-4s |\n", "figure", "value", "target", "met"
      printf "|%s|%s|%s|%s|\n", "------------------------------------------------------", "----------------------", "-------------", "------"
      row("frames sent (a second)", sprintf("%s (%s)", fig("frames_sent", "%.0f"), fig("frames_per_s", "%.0f")), "", "")
      row("rows they made (every frame its own row)", fig("frames_rows", "%.0f"), "= frames", (v["frames_rows_exact"] == 1 ? "yes" : "NO"))
      if ("frames_log_merged" in v)
        row("  from the log: frames merged, split", sprintf("%s, %s", fig("frames_log_merged", "%.0f"), fig("frames_log_split", "%.0f")), "0, 0", ((v["frames_log_merged"] == 0 && v["frames_log_split"] == 0) ? "yes" : "NO"))
      row("  plain read loop: frames its read times merge", fig("frames_plain_rows_short", "%.0f"), "(the limit)", "")
      row("CPU, whole process: % of one core", fig("frames_cpu_pct", "%.2f"), "< 10", (("frames_cpu_pct" in v) ? (v["frames_cpu_pct"] < 10 ? "yes" : "NO") : "n/a"))
      row("wake-ups a second", fig("frames_wakeups_per_s", "%.0f"), "", "")
      row("resident size, largest: MiB", fig("frames_rss_max_mib", "%.1f"), "", "")
      row("  growth once the kept rows are full: MiB", fig("frames_rss_growth_after_full_mib", "%+.1f"), "flat", "")
      row("  by second (s:MiB)", "", "", "")
      printf "%s\n", v["frames_rss_curve"]
    }' "$frames"
}

if [ $frames_only = 1 ]; then
  frames_table
  exit 0
fi

steady_table() {
  cutecom=$(command -v cutecom || true)
  [ -n "$cutecom" ] && ! command -v xdotool >/dev/null && cutecom=
  echo "steady line rates under Xvfb ($runs x $steady_seconds s per rate and view${cutecom:+, CuteCom too})..." >&2
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/receive/receive_driver" \
    --program "$build/app/velmora" --probe "$build/bench/receive/libreceive_probe.so" \
    --steady 1 --seconds "$steady_seconds" --runs "$runs" ${cutecom:+--cutecom "$cutecom"} >"$steady"
  # One row per rate and view: CPU share (median) against its target and against a quarter of
  # CuteCom's, wake-ups, resident size (largest, and its growth over the run), load average.
  awk -v secs="$steady_seconds" -v runs="$runs" '
    { v[$1] = $2 }
    function f(key, fmt) { return (key in v) ? sprintf(fmt, v[key]) : "n/a" }
    END {
      printf "\nSteady line rates: %s s a run, medians of %s runs; CPU is the whole process, %% of one core\n\n", secs, runs
      printf "| %-44s | %6s | %-6s | %-4s | %7s | %-12s | %10s | %12s | %4s |\n", "line rate, view, data", "CPU %", "target", "met", "CuteCom", "<= 1/4 of it", "wake-ups/s", "RSS MiB (+)", "load"
      printf "|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", "----------------------------------------------", "--------", "--------", "------", "---------", "--------------", "------------", "--------------", "------"
      split("115200 921600 3000000", rates, " ")
      split("chars_log chars_random hex_random", cases, " ")
      names["chars_log"] = "characters, log lines"; names["chars_random"] = "characters, random bytes"
      names["hex_random"] = "hex with blanks, random bytes"
      limit["chars_log", 115200] = 0.5; limit["chars_log", 921600] = 1.5; limit["chars_log", 3000000] = 3
      limit["chars_random", 115200] = 0.5; limit["chars_random", 921600] = 1.5; limit["chars_random", 3000000] = 3
      limit["hex_random", 115200] = 1; limit["hex_random", 921600] = 2; limit["hex_random", 3000000] = 4
      for (r = 1; r <= 3; r++) for (c = 1; c <= 5; c++) {
        rate = rates[r]; cs = cases[c]
        if (c == 4) {
          # The traffic window open: at most 1.5 times the same run without it.
          t = "steady_" rate "_chars_log_traffic_velmora"; k = "steady_" rate "_chars_log_velmora"
          if ((t "_cpu_pct") in v && (k "_cpu_pct") in v) {
            lim = 1.5 * v[k "_cpu_pct"]
            printf "| %-44s | %6.2f | <= %-3.2g | %-4s | %7s | %-12s | %10.0f | %12s | %4.1f |\n", rate " baud, characters, log, traffic window", v[t "_cpu_pct"], lim, (v[t "_cpu_pct"] <= lim ? "yes" : "NO"), "", "", v[t "_wakeups_per_s"], sprintf("%.1f (%+.1f)", v[t "_rss_max_mib"], v[t "_rss_growth_mib"]), v[t "_load"]
          }
          continue
        }
        if (c == 5) {
          p = "steady_" rate "_plain_cpu_pct"
          if (p in v) printf "| %-44s | %6.3f | %-6s | %-4s | %7s | %-12s | %10s | %12s | %4s |\n", rate " baud, plain read loop (the limit)", v[p], "", "", "", "", "", "", ""
          continue
        }
        k = "steady_" rate "_" cs "_velmora"; o = "steady_" rate "_" cs "_cutecom"
        if (!((k "_cpu_pct") in v)) continue
        cpu = v[k "_cpu_pct"]; lim = limit[cs, rate]
        quarter = ((o "_cpu_pct") in v) ? ((cpu <= v[o "_cpu_pct"] / 4) ? "yes" : "NO") : "n/a"
        rss = sprintf("%.1f (%+.1f)", v[k "_rss_max_mib"], v[k "_rss_growth_mib"])
        printf "| %-44s | %6.2f | <= %-3s | %-4s | %7s | %-12s | %10.0f | %12s | %4.1f |\n", rate " baud, " names[cs], cpu, lim, (cpu <= lim ? "yes" : "NO"), f(o "_cpu_pct", "%.2f"), quarter, v[k "_wakeups_per_s"], rss, v[k "_load"]
      }
      printf "\nCuteCom'"'"'s resident size, largest (growth): "
      for (r = 1; r <= 3; r++) for (c = 1; c <= 3; c++) {
        o = "steady_" rates[r] "_" cases[c] "_cutecom"
        if ((o "_rss_max_mib") in v) printf "%s %s %.0f (%+.0f) MiB; ", rates[r], cases[c], v[o "_rss_max_mib"], v[o "_rss_growth_mib"]
      }
      printf "\nTargets: resident size at most 40 MiB and flat (the growth shown in brackets).\n"
    }' "$steady"
}

if [ $steady_only = 1 ]; then
  steady_table
  exit 0
fi

load_before=$(cut -d' ' -f1-3 /proc/loadavg)

echo "receiving with the program under Xvfb ($runs x $mib MiB per view)..." >&2
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/receive/receive_driver" \
  --program "$build/app/velmora" --probe "$build/bench/receive/libreceive_probe.so" \
  --runs "$runs" --mib "$mib" >>"$results"

echo "traffic record, a million rows..." >&2
QT_QPA_PLATFORM=offscreen "$build/bench/traffic/traffic_bench" >>"$results"

echo "conversion routines..." >&2
min_time=0.5
[ $quick = 1 ] && min_time=0.1
# Median of three repetitions, in MB/s (10^6 bytes of input per second).
"$build/bench/routines/routines_bench" --benchmark_min_time=$min_time \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv \
  --benchmark_filter='BM_(BytesToHex/65536|HexToBytes/65536|CalcCRC16/65536)' 2>/dev/null |
  awk -F, '/_median"/ { name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name); sub(/^BM_/, "", name);
                        printf "routine_%s_mb_per_s %.1f\n", name, $6 / 1e6 }' >>"$results"

echo "port layer..." >&2
"$build/bench/portlayer/portlayer_bench" --benchmark_min_time=$min_time \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv \
  2>/dev/null |
  awk -F, '/MeterFanOut\/2048\/1_median/ { printf "portlayer_fanout_2048_ns %.0f\n", $4 }' >>"$results"

echo "serial component..." >&2
"$build/bench/serial/serial_bench" |
  awk '/^receive,/ { for (i = 1; i <= NF; i++) {
                       if ($i == "OnReceiveData") printf "serial_onreceive_mb_per_s %s\n", $(i + 1)
                       if ($i == "loop") printf "serial_plain_mb_per_s %s\n", $(i + 1)
                       if ($i == "ratio") printf "serial_ratio %s\n", $(i + 1) } }
       /^idle open/ { printf "serial_idle_ms_per_10s %s\n", $6 }
       /^idle lamps TIOCMIWAIT/ { printf "serial_lamps_wait_ms_per_10s %s\n", $6 }
       /^idle lamps TIOCMGET/ { printf "serial_lamps_poll_ms_per_10s %s\n", $8 }' >>"$results"

echo "through ser2net..." >&2
"$build/bench/serial/net_receive_bench" "$mib" "$runs" |
  awk '/^local pty/ { printf "net_pty_cpu_s_per_mib %s\n", $3 }
       /^ser2net, defaults/ { printf "net_default_cpu_s_per_mib %s\n", $3 }
       /^ser2net, bufsize 4096/ { printf "net_4096_cpu_s_per_mib %s\n", $4 }' >>"$results"

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# One row per figure: what, value, target, met.
awk -v runs="$runs" -v mib="$mib" -v load_before="$load_before" -v load_after="$load_after" \
    -v cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')" \
    -v cores="$(nproc)" '
  { v[$1] = $2 }
  function row(what, value, target, met) {
    printf "| %-52s | %12s | %-24s | %-4s |\n", what, value, target, met
  }
  function fig(key, fmt) { return (key in v) ? sprintf(fmt, v[key]) : "n/a" }
  function atmost(key, limit) { return (key in v) ? (v[key] <= limit ? "yes" : "NO") : "n/a" }
  function atleast(key, limit) { return (key in v) ? (v[key] >= limit ? "yes" : "NO") : "n/a" }
  END {
    printf "Velmora performance: %s MiB a run, medians of %s runs; %s cores, %s\n", mib, runs, cores, cpu
    printf "load average before %s, after %s\n\n", load_before, load_after
    printf "| %-52s | %12s | %-24s | %-4s |\n", "figure", "value", "target", "met"
    printf "|%s|%s|%s|%s|\n", "------------------------------------------------------",
           "--------------", "--------------------------", "------"
    row("characters view, ASCII log lines: CPU s/MiB", fig("chars_log_cpu_s_per_mib", "%.4f"), "<= 0.03", atmost("chars_log_cpu_s_per_mib", 0.03))
    row("characters view, ASCII log lines: MiB/s", fig("chars_log_mib_per_s", "%.1f"), ">= 30", atleast("chars_log_mib_per_s", 30))
    row("characters view, random bytes: CPU s/MiB", fig("chars_random_cpu_s_per_mib", "%.4f"), "<= 0.05", atmost("chars_random_cpu_s_per_mib", 0.05))
    row("characters view, random bytes: MiB/s", fig("chars_random_mib_per_s", "%.1f"), "", "")
    row("hex view with blanks, random bytes: CPU s/MiB", fig("hex_random_cpu_s_per_mib", "%.4f"), "<= 0.015", atmost("hex_random_cpu_s_per_mib", 0.015))
    half = v["plain_mib_per_s"] / 2
    row("hex view with blanks, random bytes: MiB/s", fig("hex_random_mib_per_s", "%.1f"), sprintf(">= %.1f (half the loop)", half), atleast("hex_random_mib_per_s", half))
    tw = ("hex_random_traffic_cpu_s_per_mib" in v && "hex_random_cpu_s_per_mib" in v) ? v["hex_random_traffic_cpu_s_per_mib"] / v["hex_random_cpu_s_per_mib"] : -1
    row("hex view, traffic window open: CPU s/MiB", fig("hex_random_traffic_cpu_s_per_mib", "%.4f"), "", "")
    row("  the same over the window closed: ratio", (tw < 0 ? "n/a" : sprintf("%.2f", tw)), "<= 1.5", (tw < 0 ? "n/a" : (tw <= 1.5 ? "yes" : "NO")))
    lg = ("hex_random_log_mib_per_s" in v && "hex_random_mib_per_s" in v) ? v["hex_random_log_mib_per_s"] / v["hex_random_mib_per_s"] : -1
    row("hex view, traffic log running: MiB/s", fig("hex_random_log_mib_per_s", "%.1f"), "", "")
    row("  the same over the log off: ratio", (lg < 0 ? "n/a" : sprintf("%.2f", lg)), ">= 0.9", (lg < 0 ? "n/a" : (lg >= 0.9 ? "yes" : "NO")))
    row("traffic record, 1000000 rows of 16 bytes: RSS MiB", fig("traffic_rss_mib", "%.1f"), "<= 150", atmost("traffic_rss_mib", 150))
    row("  jump to a row: ms", fig("traffic_jump_ms", "%.3f"), "<= 200", atmost("traffic_jump_ms", 200))
    row("  filter change (CRC错误): ms", fig("traffic_filter_ms", "%.1f"), "<= 200", atmost("traffic_filter_ms", 200))
    row("  find across every row: ms", fig("traffic_find_ms", "%.1f"), "<= 200", atmost("traffic_find_ms", 200))
    row("plain read loop, same pty: CPU s/MiB", fig("plain_cpu_s_per_mib", "%.4f"), "(the limit)", "")
    row("plain read loop, same pty: MiB/s", fig("plain_mib_per_s", "%.1f"), "(the limit)", "")
    row("resident size while receiving, largest: MiB", fig("rss_during_mib", "%.1f"), "<= 40", atmost("rss_during_mib", 40))
    row("resident size 1 s after, largest: MiB", fig("rss_after_mib", "%.1f"), "<= 40", atmost("rss_after_mib", 40))
    row("  the same, traffic window open: MiB", fig("rss_traffic_during_mib", "%.1f"), "", "")
    row("  the same, traffic log running: MiB", fig("rss_log_during_mib", "%.1f"), "", "")
    row("Tmp.txt holds every byte moved, in order", (v["tmp_txt_accounted"] == 1 ? "yes" : "NO"), "yes", (v["tmp_txt_accounted"] == 1 ? "yes" : "NO"))
    row("idle with the port open: CPU ms per s", fig("idle_cpu_ms_per_s", "%.3f"), "<= 0.5 (not measurable)", atmost("idle_cpu_ms_per_s", 0.5))
    row("start-up to window shown, port open: ms", fig("startup_ms", "%.0f"), "< 200", atmost("startup_ms", 199.999))
    row("20-byte burst to on screen, median: ms", fig("latency_median_ms", "%.1f"), "<= 20 (15 + 5)", atmost("latency_median_ms", 20))
    row("20-byte burst to on screen, 99th percentile: ms", fig("latency_p99_ms", "%.1f"), "<= 30 (15 + 15)", atmost("latency_p99_ms", 30))
    row("BytesToHex, with blanks, 64 KiB: MB/s", fig("routine_BytesToHex_mb_per_s", "%.0f"), ">= 1000", atleast("routine_BytesToHex_mb_per_s", 1000))
    row("HexToBytes, 64 Ki tokens: MB/s of text", fig("routine_HexToBytes_mb_per_s", "%.0f"), ">= 400", atleast("routine_HexToBytes_mb_per_s", 400))
    row("CalcCRC16, 64 KiB: MB/s", fig("routine_CalcCRC16_mb_per_s", "%.0f"), ">= 300", atleast("routine_CalcCRC16_mb_per_s", 300))
    row("serial: OnReceiveData MB/s (best of 5 x 64 MiB)", fig("serial_onreceive_mb_per_s", "%.1f"), "", "")
    row("serial: plain read loop MB/s, same run", fig("serial_plain_mb_per_s", "%.1f"), "", "")
    row("serial: idle open port, ms CPU per 10 s", fig("serial_idle_ms_per_10s", "%.1f"), "", "")
    row("serial: idle, lamps in TIOCMIWAIT, ms CPU per 10 s", fig("serial_lamps_wait_ms_per_10s", "%.1f"), "<= idle port + 5", atmost("serial_lamps_wait_ms_per_10s", v["serial_idle_ms_per_10s"] + 5))
    row("serial: idle, lamps polled at 20 Hz, ms CPU per 10 s", fig("serial_lamps_poll_ms_per_10s", "%.1f"), "", "")
    row("port layer: fan-out of a 2048-byte block: ns", fig("portlayer_fanout_2048_ns", "%.0f"), "", "")
    np = v["net_pty_cpu_s_per_mib"]
    row("serial: through ser2net, defaults: x CPU/MiB of a pty", (np > 0 && "net_default_cpu_s_per_mib" in v ? sprintf("%.2f", v["net_default_cpu_s_per_mib"] / np) : "n/a"), "", "")
    n4 = (np > 0 && "net_4096_cpu_s_per_mib" in v) ? v["net_4096_cpu_s_per_mib"] / np : -1
    row("serial: through ser2net, bufsize 4096: x CPU/MiB of a pty", (n4 < 0 ? "n/a" : sprintf("%.2f", n4)), "<= 1.5", (n4 < 0 ? "n/a" : (n4 <= 1.5 ? "yes" : "NO")))
  }' "$results"

[ "$frames_seconds" != 0 ] && frames_table
[ "$steady_seconds" != 0 ] && steady_table
exit 0
