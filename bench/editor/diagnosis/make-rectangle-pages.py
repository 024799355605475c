#!/usr/bin/env python3
"""Writes pages for the editor benchmark's --reference option that show how
WebKitGTK's cost per push depends on how many separate areas change.

Each page has the same costly decoration (gradients, glows and inset shadows,
as on the face) and N small figures, laid out in two rows, that all change on
every push. Run, for example:

    bench/editor/diagnosis/make-rectangle-pages.py /tmp/pages
    for n in 10 11; do
      bench/editor/run-editor-bench.sh --modes reference --seconds 10 \\
        --rectangles 1 --reference /tmp/pages/changing-$n.html
    done

The bounding box of the changes is the same for 10 and 11 figures. Up to 10
separate areas WebKit paints each one; from 11 on it paints their whole
bounding box, decoration and all, and the web process's time doubles.
"""
import pathlib
import sys


def page(figures):
    decoration = "".join(
        f'<div class="deco" style="left:{60 + (i % 8) * 115}px;top:{60 + (i // 8) * 80}px"></div>' for i in range(40))
    changing = "".join(
        f'<div class="fig" style="left:{80 + (i % 6) * 160}px;top:{80 + (i // 6) * 150}px">-16.0</div>'
        for i in range(figures))
    return f'''<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body{{margin:0;background:#2d2d2d;color:#e4e4e4;font:600 17px sans-serif}}
#root{{width:1024px;height:512px;position:relative;background:linear-gradient(160deg,#303030,#1a1a1a)}}
.deco{{position:absolute;width:90px;height:50px;border-radius:4px;background:linear-gradient(90deg,#5E223A,#F4C0D1);
  box-shadow:0 0 14px rgba(212,83,126,0.5),0 6px 20px rgba(0,0,0,0.6) inset}}
.fig{{position:absolute;width:60px}}
</style></head><body><div id="root">{decoration}{changing}<div id="ref-figure" style="display:none"></div></div>
<script>
(function(){{
  var figures=document.querySelectorAll('.fig');
  var nothing=function(){{}};
  window.HV={{onParam:nothing,setCorr:nothing,setLufs:nothing,setTruePeak:nothing,setParam:nothing,
    setMeter:function(ch,rms){{if(ch!=='L')return;var t=(rms>=0?'+':'')+rms.toFixed(1);
      for(var i=0;i<figures.length;i++)figures[i].textContent=t;}}}};
}})();
</script></body></html>'''


def main(folder):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for n in (1, 2, 9, 10, 11, 12):
        (folder / f"changing-{n}.html").write_text(page(n))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} FOLDER")
    main(sys.argv[1])
