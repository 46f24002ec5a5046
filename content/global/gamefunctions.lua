-- Sounds, music, options and what the buttons of every screen do. (The
-- engine runs this file twice while loading; it only defines functions.)

-- ---- sounds ------------------------------------------------------------------

function soundNumber(name)
  local file = SoundFile[name]
  if file == nil then return -1, nil end
  return findSound(file), file
end

-- Plays an effect by event name; pan -1 (left) .. 1 (right). The engine
-- calls it too: "SFX_PICKUP" for appearing letters, "SFX_BOUNCE" when debug
-- mode switches on.
function soundEvent(name, count, pan)
  local index, file = soundNumber(name)
  if index >= 0 then
    playSound(file, index, pan or 0, false, SoundGain[name] or 1.0, false, 0)
  end
end

-- Repeats an effect every `interval` seconds until stopEffect(name).
function repeatEffect(name, interval)
  local index, file = soundNumber(name)
  if index >= 0 then
    playSound(file, index, 0, false, SoundGain[name] or 1.0, false, interval)
  end
end

function stopEffect(name)
  local file = SoundFile[name]
  if file then stopSound(file) end
end

CurrentMusic = CurrentMusic or ""

-- Starts a screen's music; the engine fades the previous music out first.
function playMusic(name)
  if CurrentMusic == name then return end
  local index, file = soundNumber(name)
  if index >= 0 then
    CurrentMusic = name
    playSound(file, index, 0, true, 0.8, true, 0)
  end
end

-- ---- options -----------------------------------------------------------------

DisplaySizes = { { 1280, 960 }, { 1024, 768 }, { 800, 600 } }

-- Applies the saved options at start-up; the window keeps its own size
-- and mode unless the player chose other ones.
function applyOptions()
  setSoundVolumes(SaveData.music, SaveData.effects)
  if SaveData.fullscreen then
    setScreenFullscreen()
  elseif SaveData.displaySize ~= 1 then
    local size = DisplaySizes[SaveData.displaySize] or DisplaySizes[1]
    setScreenResolution(size[1], size[2])
  end
end

-- ---- screens -------------------------------------------------------------------

function goToScreen(id)
  setCursorImageSrc("cursor.png")
  transitionInScreen(id)
end

function startLevelStory(level)
  CurrentLevel = level
  goToScreen("SCREEN_STORY")
end

-- What each button does, by the button's id.
--
-- One click runs one action: a press calls the button's press function once
-- for the pressed component and once for each of its parents, and only the
-- call with the button's own id arms the button. The release then fires
-- the "mouseReleased" event of the button's picture, the topmost component
-- under the mouse that has one, which ends the release there; it runs the
-- armed action once, if the mouse is still on that button.
local buttonActions = {
  BUTTON_PLAY = function() startLevelStory(math.min(SaveData.unlocked, #Levels)) end,
  BUTTON_LEVELS = function() goToScreen("SCREEN_MAP") end,
  BUTTON_OPTIONS = function() OptionsReturn = "SCREEN_TITLE"; goToScreen("SCREEN_OPTIONS") end,
  BUTTON_SCORES = function() ScoresLevel = CurrentLevel or 1; goToScreen("SCREEN_SCORES") end,
  BUTTON_CREDITS = function() goToScreen("SCREEN_CREDITS") end,
  BUTTON_QUIT = function() saveGame(); action("ACTION_QUIT") end,
  BUTTON_BACK = function() goToScreen("SCREEN_TITLE") end,
  BUTTON_OPTIONS_BACK = function() saveGame(); goToScreen(OptionsReturn or "SCREEN_TITLE") end,
  BUTTON_SHOW_ALL_LEVELS = function() SaveData.unlocked = #Levels; saveGame(); goToScreen("SCREEN_MAP") end,
  STORY_NEXT_BUTTON = function() storyNext() end,
  SKIP_CONVERSATION = function() goToScreen("SCREEN_LEVEL") end,
  PAUSE_BUTTON = function() openPause() end,
  PAUSE_RESUME = function() closePause() end,
  PAUSE_RESTART = function() closePause(); setupLevel(CurrentLevel) end,
  -- Leaving a level stops its sounds (the ticking of a timer among them).
  PAUSE_MAP = function()
    Paused = false
    clearModalLocks()
    CurrentMusic = ""
    setCursorImageSrc("cursor.png")
    runTransition("SCREEN_MAP")
  end,
  RESULT_NEXT = function() startLevelStory(math.min(CurrentLevel + 1, #Levels)) end,
  RESULT_RETRY = function() goToScreen("SCREEN_LEVEL") end,
  RESULT_MAP = function() goToScreen("SCREEN_MAP") end,
  RESULT_OK = function() submitName() end,
  OPTIONS_FULLSCREEN = function() toggleFullscreenOption() end,
  OPTIONS_SIZE = function() nextDisplaySize() end,
  SCORES_PREV = function() showScores(ScoresLevel - 1) end,
  SCORES_NEXT = function() showScores(ScoresLevel + 1) end,
}

function armButton(id)
  if buttonActions[id] or string.match(id, "^NODE_%d+$") then ArmedButton = id end
end

-- The mouse must still be on the button's picture, its first child. (A
-- button's own hit area is that of whichever child moved last, a star or a
-- label on the map's level buttons, so it is not asked.)
function releaseButton()
  local id = ArmedButton
  ArmedButton = nil
  if id == nil then return end
  local picture = getComponentChildId(id, 0)
  if picture == "" then picture = id end
  if isPointInsideComponent(picture, getCursorX(), getCursorY()) then onButton(id) end
end

function onButton(id)
  local act = buttonActions[id]
  if act == nil then
    local level = string.match(id, "^NODE_(%d+)$")
    if level then return onLevelNode(tonumber(level)) end
    return
  end
  soundEvent("SFX_CLICK")
  SaveData.lastButton = id
  act()
end

function onLevelNode(level)
  if level <= SaveData.unlocked then
    soundEvent("SFX_CLICK")
    startLevelStory(level)
  else
    soundEvent("SFX_REFUSE")
    wobbleComponent("NODE_" .. level)
  end
end
