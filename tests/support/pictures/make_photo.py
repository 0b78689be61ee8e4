"""Writes a synthetic camera photo for the upload benchmarks.

    make_photo.py OUT WIDTH HEIGHT MAX_BYTES

A JPEG of WIDTH x HEIGHT with colour gradients and grain (so that it
compresses like a photograph, not like a flat picture), EXIF orientation 6
and a GPS position, at the best quality from 92 down that stays within
MAX_BYTES.
"""
import io
import sys

from PIL import Image

out, width, height, max_bytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
red = Image.linear_gradient("L").resize((width, height))
green = Image.radial_gradient("L").resize((width, height))
blue = Image.effect_noise((width, height), 40)
photo = Image.merge("RGB", (red, green, blue))
exif = Image.Exif()
exif[0x0112] = 6  # orientation: turn 90 degrees clockwise to show
exif[0x8825] = {1: "N", 2: (55.0, 45.0, 21.0), 3: "E", 4: (37.0, 37.0, 4.0)}  # GPS IFD
for quality in range(92, 20, -4):
    buffer = io.BytesIO()
    photo.save(buffer, "JPEG", quality=quality, exif=exif)
    if buffer.tell() <= max_bytes:
        break
with open(out, "wb") as f:
    f.write(buffer.getvalue())
print(f"{out}: {width}x{height}, quality {quality}, {buffer.tell()} bytes")
