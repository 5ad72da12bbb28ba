# The Quarn demo. Run it from the folder that holds title.qrn and star.qrn (the build makes
# them in build/release/examples/demo; `make demo` goes there).
#
# A title scene with music fades in (Escape skips it), then a menu drawn with bitmaps, boxes
# and text fades in from black, a turning star plays over it, and a last card says goodbye.
SCREENWINDOWTITLE "Quarn demo"
SCREENGRAPHICS OK 320 200
IF OK = 0 EXIT
SCREENFADESPEED 20

# The title scene with its music: fade in from black, Escape stops it, fade out at the end.
# Flags: 32 fade in + 64 fade out + 128 keys.
ANIMATIONPLAY PLAYED -1 -1 1 224 "title.qrn"

# Pictures for the menu: the title's first frame as the background (it brings the palette
# the menu fades in to) and the star's first frame as a stamp.
ANIMATIONLOADTOBITMAP "title.qrn" BACK
ANIMATIONLOADTOBITMAP "star.qrn" STAR
GOSUB "DRAWMENU"
BITMAPFADEINPALETTE BACK

# The star turns over the menu twice, the menu showing through its transparent colour.
# Flags: 128 keys + 256 overlay + 512 keep the screen's palette.
ANIMATIONPLAY PLAYED 236 124 2 896 "star.qrn"

# The goodbye card.
SCREENFILLEDBOX 68 164 184 24 3
SCREENBOX 68 164 184 24 1
TEXTCOLOR 4
TEXTBACKCOLOR 128
TEXTSETXY 76 168
TEXT "Thanks for watching!"
DELAY 3000
BITMAPFREE BACK
BITMAPFREE STAR
EXIT

# The menu: the background picture, a framed panel, the title and the choices, stars stamped
# in its corners through their transparent colour.
:DRAWMENU
BITMAPTOSCREEN BACK 0 0
SCREENFILLEDBOX 60 24 200 132 3
SCREENBOX 60 24 200 132 1
SCREENBOX 62 26 196 128 2
TEXTBACKCOLOR 128
TEXTCOLOR 4
TEXTSETXY 120 34
TEXT "QUARN DEMO"
SCREENLINE 76 54 243 54 2
TEXTCOLOR 1
TEXTSETXY 84 64
TEXT "1  Title and music"
TEXTSETXY 84 84
TEXT "2  Star over menu"
TEXTSETXY 84 104
TEXT "3  Your name"
TEXTSETXY 84 124
TEXT "Q  Quit"
BITMAPTOSCREENTRANS STAR 8 8 128
BITMAPTOSCREENTRANS STAR 248 8 128
BITMAPTOSCREENTRANS STAR 8 128 128
RETURN
