# The Quarn demo. Run it from the folder that holds title.qrn and star.qrn (the build makes
# them in build/release/examples/demo; `make demo` goes there).
#
# A title scene with music fades in, then a menu drawn with bitmaps, boxes and text: choose
# with the keys 1, 2, 3 and Q or by clicking a line. 1 plays the title again (Escape skips it),
# 2 turns a star over the menu, 3 asks your name in a drawn box, Q says goodbye.
SCREENWINDOWTITLE "Quarn demo"
SCREENGRAPHICS OK 320 200
IF OK = 0 EXIT
SCREENFADESPEED 20

# The title scene with its music: fade in from black, fade out at the end (flags 32 + 64).
ANIMATIONPLAY PLAYED -1 -1 1 96 "title.qrn"

# Pictures for the menu: the title's first frame as the background (it brings the palette
# the menu fades in to), the star's first frame as a stamp, and a small diamond the pointer
# shows over the choices (colour 0 is its see-through colour).
ANIMATIONLOADTOBITMAP "title.qrn" BACK
ANIMATIONLOADTOBITMAP "star.qrn" STAR
BITMAPALLOC DIAMOND 9 9
BITMAPCLEAR DIAMOND 0
VARSET I 0
:DIAMONDROWS
COMPUTE L = 4 - I
COMPUTE R = 4 + I
COMPUTE TOP = 4 - I
COMPUTE BOTTOM = 4 + I
BITMAPLINE DIAMOND L 4 4 TOP 4
BITMAPLINE DIAMOND R 4 4 BOTTOM 4
COMPUTE I = I + 1
IF I < 5 GOTO "DIAMONDROWS"
VARSET GREETING ""

:MENU
GOSUB "DRAWMENU"
BITMAPFADEINPALETTE BACK
# The choices as mouse areas named like their keys, so a click and a key read the same.
MOUSEREMOVEALL
MOUSEADD "1" 84 60 152 18 DIAMOND
MOUSEADD "2" 84 78 152 18 DIAMOND
MOUSEADD "3" 84 96 152 18 DIAMOND
MOUSEADD "Q" 84 114 152 18 DIAMOND
:CHOOSE
INPUTCHAR KEY
IF KEY = "1" GOTO "TITLE"
IF KEY = "2" GOTO "TURNSTAR"
IF KEY = "3" GOTO "ASKNAME"
IF KEY = "Q" GOTO "GOODBYE"
IF KEY = "ESCAPE" GOTO "GOODBYE"
IF KEY = "ALT F4" GOTO "GOODBYE"
GOTO "CHOOSE"

# Flags: 32 fade in + 64 fade out + 128 keys (Escape stops it).
:TITLE
ANIMATIONPLAY PLAYED -1 -1 1 224 "title.qrn"
GOTO "MENU"

# The star turns twice over the menu, the menu showing through its transparent colour and
# coming back whole afterwards. Flags: 256 overlay + 512 keep the screen's palette.
:TURNSTAR
ANIMATIONPLAY PLAYED 236 124 2 768 "star.qrn"
GOTO "CHOOSE"

# A drawn box asks for a name; the menu greets it until the next choice.
:ASKNAME
TEXTCOLOR 1
TEXTBACKCOLOR 3
INPUTSTRWIN NAME -1 -1 16 "What is your name?"
IF "%NAME%" = "" GOTO "CHOOSE"
VARSET GREETING "Hello, %NAME%!"
GOSUB "DRAWMENU"
GOTO "CHOOSE"

# The goodbye card stays until a key, a click or three seconds.
:GOODBYE
SCREENFILLEDBOX 68 164 184 24 3
SCREENBOX 68 164 184 24 1
TEXTCOLOR 4
TEXTBACKCOLOR 128
TEXTSETXY 76 168
TEXT "Thanks for watching!"
INPUTCHARORDELAY KEY 3000
BITMAPFREE BACK
BITMAPFREE STAR
BITMAPFREE DIAMOND
EXIT

# The menu: the background picture, a framed panel, the title and the choices, stars stamped
# in its corners through their transparent colour, and the greeting once there is a name.
:DRAWMENU
BITMAPTOSCREEN BACK 0 0
SCREENFILLEDBOX 60 24 200 132 3
SCREENBOX 60 24 200 132 1
SCREENBOX 62 26 196 128 2
TEXTBACKCOLOR 128
TEXTCOLOR 4
TEXTSETXY 120 34
TEXT "QUARN DEMO"
SCREENLINE 76 52 243 52 2
TEXTCOLOR 1
TEXTSETXY 84 61
TEXT "1  Title and music"
TEXTSETXY 84 79
TEXT "2  Star over menu"
TEXTSETXY 84 97
TEXT "3  Your name"
TEXTSETXY 84 115
TEXT "Q  Quit"
BITMAPTOSCREENTRANS STAR 8 8 128
BITMAPTOSCREENTRANS STAR 248 8 128
BITMAPTOSCREENTRANS STAR 8 128 128
IF "%GREETING%" = "" RETURN
TEXTCOLOR 7
TEXTSETXY 84 134
TEXT "%GREETING%"
RETURN
