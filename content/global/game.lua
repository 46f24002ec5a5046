-- Gem Keeper, the demo game: texts, sound events, the seeded random numbers,
-- the per-frame update and the save game. Runs once, before any screen is
-- loaded; the other global scripts (sounds.lua, play.lua, screens.lua,
-- gamefunctions.lua) add the sound names, the play rules and the screens.

GameText = {
  TITLE_PLAY = "Play",
  TITLE_LEVELS = "Levels",
  TITLE_OPTIONS = "Options",
  TITLE_SCORES = "Scores",
  TITLE_CREDITS = "Credits",
  TITLE_QUIT = "Quit",
  TITLE_WELCOME = "Welcome to Tarrowind",
  BACK = "Back",
  MAP_HEADING = "The Gem Valley",
  STORY_NEXT = "Next",
  STORY_SKIP = "Skip",
  LEVEL_SCORE = "Score",
  LEVEL_MOVES = "Moves",
  LEVEL_KEEP = "Keep",
  PAUSE_HEADING = "Paused",
  PAUSE_RESUME = "Resume",
  PAUSE_RESTART = "Restart",
  PAUSE_MAP = "Quit to map",
  RESULT_NEXT = "Next",
  RESULT_RETRY = "Retry",
  RESULT_MAP = "Map",
  RESULT_ENTER_NAME = "A new high score! Your name:",
  RESULT_OK = "OK",
  OPTIONS_HEADING = "Options",
  OPTIONS_MUSIC = "Music",
  OPTIONS_EFFECTS = "Effects",
  OPTIONS_FULLSCREEN = "Full screen",
  OPTIONS_WINDOWED = "Window",
  OPTIONS_SIZE = "Size",
  SCORES_HEADING = "High scores",
  CREDITS_HEADING = "Credits",
  TOOLTIP_PAUSE = "Pause the game",
  TOOLTIP_LOCKED = "Win the level before to open this one",
}

-- Save data; "savegame.lua" replaces it at start-up when it exists, and
-- loadGame fills in whatever an older save game lacks.
SaveData = SaveData or {}

local function defaults()
  return {
    starts = 0, lastButton = "", unlocked = 1,
    stars = {}, best = {}, scores = {},
    music = 0.7, effects = 0.8, fullscreen = false, displaySize = 1,
    playerName = "",
  }
end

Seconds = 0

function cacheGlobals()
  Seconds = 0
end

function getGameText(key, count)
  local text = GameText[key]
  if text == nil then return key end
  return text
end

-- ---- seeded random numbers ------------------------------------------------
-- Every random choice of the play rules comes from here, so one seed gives
-- the same level every time. A multiplicative generator (16807, 2^31 - 1)
-- whose products stay exact in Lua's doubles.
RandomState = RandomState or 1

function seedRandom(seed)
  RandomState = seed % 2147483647
  if RandomState <= 0 then RandomState = RandomState + 2147483646 end
end

-- A whole number from 1 to n.
function randomInt(n)
  RandomState = (RandomState * 16807) % 2147483647
  return (RandomState % n) + 1
end

-- ---- per frame ---------------------------------------------------------------

function update(dt)
  Seconds = Seconds + dt
  if ScreenUpdate then ScreenUpdate(dt) end
end

-- ---- save game ---------------------------------------------------------------

local function writeValue(file, value, indent)
  local kind = type(value)
  if kind == "number" then
    file:write(string.format("%.14g", value))
  elseif kind == "boolean" then
    file:write(value and "true" or "false")
  elseif kind == "string" then
    file:write(string.format("%q", value))
  elseif kind == "table" then
    file:write("{\n")
    local keys = {}
    for k in pairs(value) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b)
      if type(a) == type(b) then return a < b end
      return type(a) == "number"
    end)
    for _, k in ipairs(keys) do
      file:write(indent, "  ")
      if type(k) == "number" then
        file:write("[", k, "] = ")
      else
        file:write(k, " = ")
      end
      writeValue(file, value[k], indent .. "  ")
      file:write(",\n")
    end
    file:write(indent, "}")
  else
    file:write("nil")
  end
end

-- Writes SaveData as a Lua file that sets it again when run.
function saveGame()
  local file = io.open("savegame.lua", "w")
  if file == nil then return false end
  file:write("-- Tarrowind save game\n")
  file:write("SaveData = ")
  writeValue(file, SaveData, "")
  file:write("\n")
  file:close()
  return true
end

function loadGame()
  for k, v in pairs(defaults()) do
    if SaveData[k] == nil then SaveData[k] = v end
  end
  SaveData.starts = SaveData.starts + 1
  saveGame()
  applyOptions()
  if SaveData.starts > 1 then
    setText("TITLE_STATUS", "Welcome back! Visit " .. SaveData.starts)
  end
  playMusic("MUSIC_TITLE")
end
