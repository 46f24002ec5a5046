-- The demo game's global script: texts, sound events, the per-frame update
-- and the save game. Runs once, before any screen is loaded.

GameText = {
  TITLE_PLAY = "Play",
  TITLE_GALLERY = "Gallery",
  TITLE_QUIT = "Quit",
  TITLE_WELCOME = "Welcome to Tarrowind",
  GALLERY_HEADING = "Gems and stars",
  GALLERY_BACK = "Back",
}

-- Save data; "savegame.lua" replaces it at start-up when it exists.
SaveData = SaveData or { starts = 0, lastButton = "" }

Seconds = 0

function cacheGlobals()
  Seconds = 0
end

function getGameText(key, count)
  local text = GameText[key]
  if text == nil then return key end
  return text
end

function update(dt)
  Seconds = Seconds + dt
end

function soundEvent(name, count, pan)
  local index = SoundIndex[name]
  if index ~= nil then
    playSound(name, index, pan or 0, false, 1.0, false, 0)
  end
end

-- Writes SaveData as a Lua file that sets it again when run.
function saveGame()
  local file = io.open("savegame.lua", "w")
  if file == nil then return false end
  file:write("-- Tarrowind save game\n")
  file:write(string.format("SaveData = { starts = %d, lastButton = %q }\n",
                           SaveData.starts, SaveData.lastButton))
  file:close()
  return true
end

function loadGame()
  SaveData.starts = SaveData.starts + 1
  saveGame()
  if SaveData.starts > 1 then
    setText("TITLE_STATUS", "Welcome back! Visit " .. SaveData.starts)
  end
  playSound("music", SoundIndex.MUSIC_TITLE, 0, true, 0.6, true, 0)
end
