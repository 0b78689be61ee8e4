"""Writes a landscape photo stand-in for the page-weight benchmark.

    make_landscape.py OUT WIDTH HEIGHT [GRAIN]

Soft colour fields (a 40 x 30 grid of random colours, enlarged and blurred)
with film grain blended in at GRAIN (default 0.22), saved as a JPEG at
quality 90: 4000 x 3000 is about 1.9 MB, as a phone photo of a calm scene.
The same arguments give the same bytes.
"""
import random
import sys

from PIL import Image, ImageFilter

out, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
grain_share = float(sys.argv[4]) if len(sys.argv) > 4 else 0.22
random.seed(30)
small = Image.new("RGB", (40, 30))
small.putdata([(random.randint(20, 235), random.randint(20, 235), random.randint(20, 235)) for _ in range(40 * 30)])
photo = small.resize((width, height), Image.BICUBIC).filter(ImageFilter.GaussianBlur(8))
grain = Image.effect_noise((width, height), 12).convert("RGB")
Image.blend(photo, grain, grain_share).save(out, "JPEG", quality=90)
