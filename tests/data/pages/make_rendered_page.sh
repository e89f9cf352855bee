#!/usr/bin/env bash
# Makes rendered_page.png: a long local web page (text, headings, tables, photographs, gradients;
# nothing from the network) rendered by Chromium into a 1280x16384 screenshot and saved at zlib
# level 6, as a browser-backed rendering server would send it. The benchmarks take it as their
# real rendered page and derive the other formats from it at run time. Run once; the result is
# committed beside this script.
#   tests/data/pages/make_rendered_page.sh [output.png]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/rendered_page.png}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Photographs: plasma fractals (smooth colour with fine noise, like photos) at fixed seeds.
for i in 1 2 3 4 5 6; do
  convert -seed "$i" -size 360x240 plasma:fractal -blur 0x1 -quality 90 "$work/photo$i.jpg"
done
convert -seed 7 -size 1200x300 plasma:fractal -blur 0x2 "$work/banner.png"

words=(the web rendering proxy page picture loads every site in a full browser and paints it
  into one image of the size and colours the client asks for while the small machine shows it
  unscaled turns clicks wheel movements keys and typed text into further requests history
  bookmarks search engines downloads settings server session distributor keep alive minute)
sentence() { # $1 seed, $2 length
  local s=$1 n=$2 out="" k
  for ((k = 0; k < n; k++)); do
    s=$(((s * 1103515245 + 12345) % 2147483648))
    out+="${words[s % ${#words[@]}]} "
  done
  printf '%s' "${out^}"
}

{
  cat <<'HEAD'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>Rendered page</title><style>
body{margin:0;font-family:"DejaVu Sans",sans-serif;color:#222;background:#fff;font-size:15px}
header{background:linear-gradient(90deg,#1a3d6e,#3f7fbf 60%,#8fc1e8);color:#fff;padding:18px 40px}
header h1{margin:0;font-size:30px} nav{background:#f2f4f7;border-bottom:1px solid #ccd;padding:8px 40px}
nav a{margin-right:18px;color:#1a4f9c;text-decoration:none}
main{display:flex;padding:0 40px} article{flex:1;padding-right:30px} aside{width:280px}
h2{border-bottom:2px solid #3f7fbf;padding-bottom:4px;font-size:22px;color:#1a3d6e}
h3{font-size:17px;color:#444} p{line-height:1.55} a{color:#1a4f9c}
table{border-collapse:collapse;width:100%;margin:12px 0;font-size:13px}
th{background:linear-gradient(#e8eef7,#cfdcee);text-align:left;padding:6px;border:1px solid #b8c6da}
td{padding:5px 6px;border:1px solid #dde3ea} tr:nth-child(even) td{background:#f6f8fb}
figure{margin:10px 0;display:inline-block} figcaption{font-size:12px;color:#666}
.card{border:1px solid #d8dde5;border-radius:8px;padding:10px;margin:12px 0;
 background:linear-gradient(#ffffff,#eef2f7);box-shadow:0 2px 4px rgba(0,0,0,.15)}
.btn{display:inline-block;padding:6px 14px;border-radius:14px;color:#fff;
 background:linear-gradient(#5aa0e6,#2a6db5);margin:4px}
.quote{border-left:4px solid #e0a030;background:#fff8e8;padding:8px 14px;font-style:italic}
code{background:#f0f0f0;padding:1px 4px;font-family:"DejaVu Sans Mono",monospace}
footer{background:#2b2f36;color:#ccd;padding:20px 40px}
</style></head><body>
<header><h1>Orvani Weekly</h1><div>News and notes from the rendering proxy world</div></header>
<nav><a href="#">Home</a><a href="#">News</a><a href="#">Reviews</a><a href="#">Downloads</a>
<a href="#">Forum</a><a href="#">About</a></nav><main><article>
HEAD
  seed=1
  for section in $(seq 1 40); do
    seed=$((seed * 7 + section))
    echo "<h2>$(sentence $seed 5)</h2>"
    for para in 1 2 3; do
      echo "<p>$(sentence $((seed + para)) 60) <a href=\"#\">$(sentence $((seed + para * 3)) 3)</a>"
      echo "$(sentence $((seed + para * 5)) 40).</p>"
    done
    case $((section % 4)) in
      0)
        echo "<table><tr><th>Name</th><th>Version</th><th>Size</th><th>Date</th><th>Notes</th></tr>"
        for row in $(seq 1 8); do
          echo "<tr><td>$(sentence $((seed + row)) 2)</td><td>0.$row.$section</td>"
          echo "<td>$((row * 137 + section)) KB</td><td>2026-0$((row % 9 + 1))-1$row</td>"
          echo "<td>$(sentence $((seed * row)) 6)</td></tr>"
        done
        echo "</table>" ;;
      1)
        if ((section % 8 == 5)); then
          echo "<div class=\"card\"><p>$(sentence $((seed + 8)) 40)</p></div>"
          continue
        fi
        for k in 1 2; do
          n=$(((section + k) % 6 + 1))
          echo "<figure><img src=\"photo$n.jpg\" width=\"360\" height=\"240\">"
          echo "<figcaption>$(sentence $((seed + k)) 6)</figcaption></figure>"
        done ;;
      2)
        echo "<div class=\"card\"><h3>$(sentence $seed 4)</h3><p>$(sentence $((seed + 9)) 30)</p>"
        echo "<span class=\"btn\">Read more</span><span class=\"btn\">Share</span></div>" ;;
      3)
        echo "<div class=\"quote\">$(sentence $((seed + 4)) 35)</div>"
        echo "<p>Use <code>orvani-rx ORVANI.1 URL</code> $(sentence $((seed + 2)) 20).</p>" ;;
    esac
    if ((section % 10 == 5)); then echo "<img src=\"banner.png\" width=\"100%\">"; fi
  done
  echo "</article><aside>"
  for box in $(seq 1 30); do
    echo "<div class=\"card\"><h3>$(sentence $((box * 31)) 3)</h3>"
    echo "<p>$(sentence $((box * 17)) 25)</p></div>"
  done
  echo "</aside></main><footer>$(sentence 99 30)</footer></body></html>"
} > "$work/page.html"

chromium --headless --disable-gpu --no-sandbox --hide-scrollbars --force-device-scale-factor=1 \
  --user-data-dir="$work/profile" --screenshot="$work/shot.png" --window-size=1280,16384 \
  "file://$work/page.html" 2>"$work/chromium.log" || { tail -5 "$work/chromium.log"; exit 1; }
test -s "$work/shot.png" || { grep -v dbus "$work/chromium.log" | tail -5; exit 1; }
# Re-saved as 8-bit RGB at zlib level 6 with libpng's adaptive filter choice (netpbm: ImageMagick's
# default policy refuses pictures over 16000 pixels high).
pngtopnm "$work/shot.png" | pnmtopng -compression 6 > "$out"
pngtopnm "$out" | head -c 20 | head -2
