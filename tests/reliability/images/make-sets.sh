#!/usr/bin/env bash
# Makes the Targa, DDS and Netpbm conformance sets with the writers Debian
# ships (ImageMagick and netpbm): every depth, compression and origin they can
# write, from one small picture with gradients and alpha. Beside each file,
# NAME.rgba holds ImageMagick's own decode of it (8-bit RGBA, top row first),
# the reference the readers are held to; index.tsv lists each file with its
# size, what is expected (decode or refuse) and the tolerance per sample.
# Run it from anywhere; it rewrites the three folders in place.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 37x23: odd sizes so run-length packets and DXT blocks cross row ends.
convert -size 37x23 gradient:'#ff2010-#1040f0' \
  \( -size 23x37 gradient:'#000000-#ffffff' -rotate 90 \) -compose multiply -composite \
  \( -size 37x23 gradient:'#ffffffff-#40404020' \) -alpha off -compose copy_opacity -composite \
  -depth 8 src.png
convert src.png -alpha off src.ppm
convert src.png -alpha off -colorspace gray src.pgm
convert src.png src_alpha.pam
convert src.png -alpha off -colors 40 -type Palette mapped.png

rm -rf "$here"/tga "$here"/dds "$here"/pnm
mkdir -p "$here"/tga "$here"/dds "$here"/pnm
index="$here/index.tsv"
printf 'file\twidth\theight\texpect\ttolerance\n' > "$index"

# add FILE EXPECT TOLERANCE: records FILE (already in place) and its reference.
add() {
  local file=$1 expect=$2 tolerance=$3
  local rel=${file#"$here"/}
  local w h
  read -r w h < <(identify -format '%w %h\n' "$file[0]")
  if [[ $expect != refuse ]]; then
    # ImageMagick keeps a Targa origin as a tag; -auto-orient applies it.
    convert "$file[0]" -auto-orient -depth 8 "RGBA:$file.rgba"
  fi
  printf '%s\t%s\t%s\t%s\t%s\n' "$rel" "$w" "$h" "$expect" "$tolerance" >> "$index"
}

t=$here/tga
# ImageMagick: true colour, grey and colour-mapped, plain and RLE, both origins.
convert src.png -alpha off -type TrueColor "$t/im_true24.tga"; add "$t/im_true24.tga" decode 0
convert src.png -alpha off -type TrueColor -compress RLE "$t/im_true24_rle.tga"
add "$t/im_true24_rle.tga" decode 0
convert src.png "$t/im_true32.tga"; add "$t/im_true32.tga" decode 0
convert src.png -compress RLE "$t/im_true32_rle.tga"; add "$t/im_true32_rle.tga" decode 0
convert src.png -orient TopLeft "$t/im_true32_topleft.tga"; add "$t/im_true32_topleft.tga" decode 0
convert src.png -alpha off -type TrueColor -compress RLE -orient TopLeft "$t/im_true24_rle_topleft.tga"
add "$t/im_true24_rle_topleft.tga" decode 0
convert src.pgm -type Grayscale "$t/im_grey8.tga"; add "$t/im_grey8.tga" decode 0
convert src.pgm -type Grayscale -compress RLE "$t/im_grey8_rle.tga"; add "$t/im_grey8_rle.tga" decode 0
convert mapped.png -type Palette "$t/im_mapped8.tga"; add "$t/im_mapped8.tga" decode 0
convert mapped.png -type Palette -compress RLE "$t/im_mapped8_rle.tga"
add "$t/im_mapped8_rle.tga" decode 0
# netpbm: its own writer, run-length encoded (its default) and plain.
for rle in rle norle; do
  flag=""
  [[ $rle == norle ]] && flag=-norle
  pamtotga -rgb $flag src.ppm > "$t/netpbm_rgb_$rle.tga"; add "$t/netpbm_rgb_$rle.tga" decode 0
  pamtotga -mono $flag src.pgm > "$t/netpbm_mono_$rle.tga"; add "$t/netpbm_mono_$rle.tga" decode 0
  pnmquant 40 src.ppm 2>/dev/null | pamtotga -cmap $flag > "$t/netpbm_cmap_$rle.tga" 2>/dev/null
  add "$t/netpbm_cmap_$rle.tga" decode 0
  pnmquant 40 src.ppm 2>/dev/null | pamtotga -cmap16 $flag > "$t/netpbm_cmap16_$rle.tga" 2>/dev/null
  add "$t/netpbm_cmap16_$rle.tga" decode 1
  # netpbm stores alpha in the fourth byte but declares no alpha bits, which
  # ImageMagick reads as opaque: only the colour is compared.
  pamtotga $flag src_alpha.pam > "$t/netpbm_rgba_$rle.tga" 2>/dev/null
  add "$t/netpbm_rgba_$rle.tga" colour 0
done

d=$here/dds
# Uncompressed with and without alpha, DXT1/DXT3/DXT5, with and without mip chains.
# Decoders round the two interpolated DXT colours differently: allow 2.
convert src.png -define dds:compression=none -define dds:mipmaps=0 "$d/im_argb.dds"
add "$d/im_argb.dds" decode 0
convert src.png -alpha off -define dds:compression=none -define dds:mipmaps=0 "$d/im_rgb.dds"
add "$d/im_rgb.dds" decode 0
convert src.png -define dds:compression=none "$d/im_argb_mips.dds"; add "$d/im_argb_mips.dds" decode 0
for c in dxt1 dxt3 dxt5; do
  convert src.png -define dds:compression=$c -define dds:mipmaps=0 "$d/im_$c.dds" &&
    add "$d/im_$c.dds" decode 2
  convert src.png -define dds:compression=$c "$d/im_${c}_mips.dds" && add "$d/im_${c}_mips.dds" decode 2
done
convert src.png -alpha off -define dds:compression=dxt1 "$d/im_dxt1_opaque.dds"
add "$d/im_dxt1_opaque.dds" decode 2

p=$here/pnm
# ImageMagick: binary and plain, 8 and 16 bits.
convert src.ppm "$p/im_p6.ppm"; add "$p/im_p6.ppm" decode 0
convert src.pgm "$p/im_p5.pgm"; add "$p/im_p5.pgm" decode 0
convert src.ppm -compress none "$p/im_p3.ppm"; add "$p/im_p3.ppm" decode 0
convert src.pgm -compress none "$p/im_p2.pgm"; add "$p/im_p2.pgm" decode 0
convert src.ppm -depth 16 "$p/im_p6_16.ppm"; add "$p/im_p6_16.ppm" decode 0
convert src.pgm -depth 16 "$p/im_p5_16.pgm"; add "$p/im_p5_16.pgm" decode 0
# netpbm: other maximum values, binary and plain. ImageMagick scales odd
# maximum values through 16 bits, so its 8-bit reading may be 1 off.
for max in 1 15 255 1000 4095 65535; do
  tol=0
  ((max == 1000 || max == 4095)) && tol=1
  pamdepth $max src.ppm > "$p/netpbm_p6_max$max.ppm"; add "$p/netpbm_p6_max$max.ppm" decode $tol
  pamdepth $max src.pgm > "$p/netpbm_p5_max$max.pgm"; add "$p/netpbm_p5_max$max.pgm" decode $tol
  pamdepth $max src.ppm | pnmtoplainpnm > "$p/netpbm_p3_max$max.ppm"
  add "$p/netpbm_p3_max$max.ppm" decode $tol
done
# Kinds the reader does not take: bitmaps and PAM are refused cleanly.
convert src.pgm -threshold 50% "$p/im_p4.pbm"; add "$p/im_p4.pbm" refuse 0
convert src.pgm -threshold 50% -compress none "$p/im_p1.pbm"; add "$p/im_p1.pbm" refuse 0
convert src.png "$p/im_p7.pam"; add "$p/im_p7.pam" refuse 0
