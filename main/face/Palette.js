.pragma library
// The face's colours, built round the download grid's greens, its amber
// selection and its blue focus colour. Shared by every part of Main.qml.
var chromeTop = "#5E8716";
var chrome = "#547912";
var chromeDeep = "#3A5709";
var outline = "#2F4A08";
var surface = "#F4F7EA";
var card = "#FFFFFF";
var cardLine = "#DCE4C8";
var tint = "#EBF2D3";
var ink = "#1F2B0B";
var inkSoft = "#5D6B47";
var inkFaint = "#8C997A";
var accent = "#FFC700";
var accentHover = "#FFD43D";
var accentDown = "#EBB600";
var onAccent = "#2B2400";
var danger = "#C4412F";
var dangerHover = "#D24C39";
var focusLight = "#276892";
var focusDark = "#FFFFFF";
var gridBack = "#CFDD63";
var gridRow = "#9CB863";
var gridHeader = "#547912";
