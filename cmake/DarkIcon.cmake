# cmake -DIN=SVG -DOUT=SVG -P DarkIcon.cmake: the dark face's drawing of an icon, its
# strokes in the chrome's green (#3E5A0D) drawn light, so that it stands out from the
# dark surface; every other colour stays.
file(READ ${IN} drawing)
string(REPLACE "#3E5A0D" "#C5DB8E" drawing "${drawing}")
file(WRITE ${OUT} "${drawing}")
