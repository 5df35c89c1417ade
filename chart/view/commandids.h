// The program's command ids: every menu item, key, toolbar button and toolbar popup item sends one. The values
// are the program's stored numbers (scripts, situation files and the help topics keep them), so a value never
// changes. Ids sent by keys of the accelerator table are named after the key: several modes give one key
// its own meaning (in the outline editor T starts a new polygon, on the chart it steps the time).
//
// The window's actions carry an id as their number (shell/dispatcher.h); `commandid` and
// `tocommand` convert.
#pragma once

#include <cstdint>

enum class Tcommand : std::uint16_t {
  none = 0,
  helpcontents = 9,               // "&Guida in linea"
  // ---- File --------------------------------------------------------------------------------------------------
  loadsituation = 100,            // "&Carica situazione..." F9
  savesituation = 101,            // "&Salva situazione..." Shift+F9
  about = 102,
  savedefaultsituation = 103,     // "Salva come defa&ult"
  searchnone = 105,
  searchsao = 106,                // "Cerca stella &SAO..."
  searchppm = 107,                // "Cerca stella PP&M..."
  searchstarname = 108,           // "&Cerca stella per nome..."
  searchasteroid = 109,           // "Cerca asteroi&de..."
  helpindex = 513,                // "&Indice"
  quicktga = 1145,                // Ctrl+D
  reloadcorrections = 1146,       // Ctrl+Shift+D
  print = 1149,
  printpreview = 1150,
  exportvector = 1151,
  loaddefaultsituation = 1185,    // F12
  printersetup = 2051,
  saveconfiguration = 2054,
  printbutton = 2063,
  redo = 2094,                    // Shift+Backspace
  undo = 2095,                    // Backspace
  simplifieddialogs = 2125,
  loadquicksituation0 = 2148,     // keys 0..9: 2148..2157
  savequicksituation0 = 2158,     // Ctrl+0..9: 2158..2167
  systemtimeatstartup = 2182,
  searchcd = 2183,
  advancedconfiguration = 2189,
  filmexport = 2195,
  imageexport = 2196,
  loadfields = 2206,
  savefields = 2207,
  // ---- Keys of the chart (and of the editors) ----------------------------------------------------------------
  keyz = 1101,
  keyshiftz = 1102,
  keys = 1103,
  keyshifts = 1104,
  editpictures = 1109,            // "Edit &Vistane"; Y in the editors
  editoutlines = 1110,            // "Edit &Outlines"; Shift+Y in the editors
  keyx = 1111,
  keyshiftx = 1112,
  keyb = 1113,
  keyshiftb = 1114,
  keyv = 1115,
  keyshiftv = 1116,
  keyc = 1117,
  keyshiftc = 1118,
  keyshiftr = 1120,
  keyn = 1121,
  keym = 1123,
  keyshiftm = 1124,
  keyt = 1133,
  keyshiftt = 1134,
  keyctrlt = 1135,
  keyctrlshiftt = 1136,
  keyctrls = 1143,
  keyctrlshifts = 1144,
  keyctrlz = 1161,
  keyctrlshiftz = 1162,
  keyo = 1170,
  keyshifto = 1171,
  keypaddivide = 1180,
  keypadmultiply = 1181,
  keypadminus = 1182,
  keypadplus = 1183,
  keyctrlo = 1191,
  keyctrlshifto = 1192,
  keyctrlpageup = 1301,
  keyctrlpagedown = 1302,
  keyenter = 1303,
  keyescape = 1304,
  keyup = 2019,
  keydown = 2020,
  keyleft = 2021,
  keyright = 2022,
  keypageup = 2133,
  keypagedown = 2134,
  keyinsert = 2141,
  keydelete = 2142,
  keyctrlup = 2176,
  keyctrldown = 2177,
  keyctrlleft = 2178,
  keyctrlright = 2179,
  keyctrlinsert = 2186,
  keyctrldelete = 2187,
  // ---- Tools windows -----------------------------------------------------------------------------------------
  centresaturn = 1201,
  darknessgraph = 1202,           // G
  lunarcalendar = 1203,           // L
  altitudes = 1204,
  innerplanets = 1205,
  visibilitymap = 1206,
  supernovacharts = 1207,
  // ---- Display switches --------------------------------------------------------------------------------------
  showstars = 2001,
  showdeepskysymbols = 2002,
  showplanets = 2003,
  showasteroids = 2004,
  constellationnamesonoff = 2005,
  showconstellationfigures = 2006,
  showbayerletters = 2007,
  equatorialgrid = 2008,          // Q
  deepskynumbers = 2009,
  showconstellationbounds = 2010,
  showcomets = 2015,
  showmilkyway = 2016,
  showcentrecross = 2018,
  showstarnames = 2028,
  showmeridian = 2037,
  showecliptic = 2038,            // E
  altazimuthgrid = 2039,          // I
  celestialequator = 2049,
  showdeepskyimages = 2066,       // R ("Vistane")
  earthshadow = 2067,
  satelliteorbits = 2068,
  morestars = 2078,
  fewerstars = 2079,
  moredeepsky = 2080,
  fewerdeepsky = 2081,
  enlargedplanets = 2091,
  showdeepsky = 2096,
  showconstellations = 2097,
  showreferencelines = 2098,
  enlargedmoon = 2099,
  planetlimb = 2100,
  planetgrid = 2101,
  planetterminator = 2102,
  planetnames = 2103,
  planetstostarlimit = 2104,
  alldarknebulae = 2105,
  bigclusters = 2106,
  selectedcatalogues = 2107,
  selectedtypes = 2108,
  starcolours = 2109,
  flamsteednumbers = 2110,
  usnostars = 2111,
  asteroidstodeepskylimit = 2112,
  cometstodeepskylimit = 2113,
  cometpictures = 2114,
  constellationnamesfull = 2115,
  constellationnamesshort = 2116,
  constellationnamesabbreviated = 2117,
  galacticequator = 2146,
  eclipticgrid = 2147,            // Shift+E
  surfacenames = 2168,
  cometsymbols = 2169,
  asteroidsymbols = 2170,
  innerorbits = 2171,
  outerorbits = 2172,
  deepskynames = 2174,
  deepskybysize = 2175,
  compass = 2193,
  zenithmark = 2194,
  scalebar = 2202,
  polarscreengrid = 2203,
  rectangularscreengrid = 2204,
  galacticgrid = 2210,
  gridlabels = 2211,
  zodiacallight = 2212,
  // ---- Time --------------------------------------------------------------------------------------------------
  settime = 2011,                 // D
  timestep = 2023,
  animationsettings = 2024,       // Shift+A
  animationslower = 2025,         // Ctrl+keypad -
  animationreverse = 2026,        // Ctrl+I
  jumptorising = 2040,
  jumptotransit = 2041,
  jumptosetting = 2042,
  animation = 2084,               // A
  animationfaster = 2085,         // Ctrl+keypad +
  stepforward = 2144,
  stepback = 2145,
  animationstepforward = 2184,    // Alt+T
  animationstepback = 2185,       // Alt+Shift+T
  // ---- Location and horizon ----------------------------------------------------------------------------------
  sites = 2013,
  showhorizon = 2017,             // H
  horizoneditor = 2057,
  cardinalpoints = 2082,
  panorama = 2088,
  quicklocation = 2090,
  atmosphericeffects = 2118,
  refraction = 2126,
  horizongraduation = 2143,
  // ---- View --------------------------------------------------------------------------------------------------
  lockobject = 2012,              // Shift+L
  projection = 2014,
  findobject = 2029,              // P
  zoomin = 2030,
  zoomout = 2031,
  nightvision = 2033,
  zoomsettings = 2044,
  pointequatorial = 2045,
  pointaltazimuth = 2047,
  orientation = 2055,
  lookatnorth = 2074,
  lookatwest = 2075,
  lookatsouth = 2076,
  lookateast = 2077,
  followhorizon = 2119,
  followequator = 2120,
  followecliptic = 2121,
  freeorientation = 2122,
  followicrs = 2123,
  quickpointing = 2188,           // Enter
  mirror = 2192,
  followgalactic = 2208,
  // ---- Annotations -------------------------------------------------------------------------------------------
  trackobject = 2062,
  addtext = 2064,
  addfield = 2065,
  deleteallannotations = 2086,
  deleteannotation = 2180,
  movefield = 2181,
  deletemarks = 2205,
  // ---- Settings and tools ------------------------------------------------------------------------------------
  starsettings = 2027,
  keysdialog = 2032,
  lunareclipses = 2034,
  showsatellites = 2035,
  telescopecontrol = 2036,
  solareclipses = 2043,
  loadtle = 2046,
  planetsettings = 2050,
  referencelinesettings = 2052,
  constellationsettings = 2053,
  deepskysettings = 2056,
  asteroidsettings = 2058,
  cometsettings = 2059,
  guidestars = 2060,
  redspot = 2069,
  colours = 2087,
  lightpollution = 2089,
  jupitersatellites = 2209,
  // ---- Script, slide show and window mode --------------------------------------------------------------------
  script = 2092,                  // the toolbar's script button
  runfromslide = 2093,
  newscript = 2131,
  runscript = 2132,
  scriptnext = 2135,
  scriptactionlist = 2136,
  editscript = 2137,
  savescript = 2138,
  openscript = 2139,
  fullscreen = 2140,              // F11
  runfromslidemenu = 2190,
  noaction = 2191,
  hidepointer = 2197,             // Ctrl+F11
  // ---- Developer menu ----------------------------------------------------------------------------------------
  planetpositionsfile = 2048,
  heapcheck = 2124,
  sectorgrid = 2127,
  memoryuse = 2128,
  mmx = 2129,
  profiling = 2130,
  updatetimedata = 2198,
  clusterstarlists = 2199,
  directdraw = 2200,
  compositefield = 2201,
  // ---- The main frame's view menu and the legend -------------------------------------------------------------
  statusbars = 2801,              // "Barra di &stato"
  toolbar = 2802,                 // "Zona dei &bottoni"
  wholesky = 2803,                // "&Tutto il cielo"
  legend = 2804,                  // "&Legenda"
};

// The number the command sink carries, and back.
constexpr int commandid(Tcommand c) { return static_cast<int>(c); }
constexpr Tcommand tocommand(int id) { return static_cast<Tcommand>(static_cast<std::uint16_t>(id)); }
// The command n places after c (the quick situations 0..9).
constexpr Tcommand nextcommand(Tcommand c, int n) { return tocommand(commandid(c) + n); }
