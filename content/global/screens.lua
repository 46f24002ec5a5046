-- The screens around the play: title, level map, story, result with name
-- entry, options, high scores and credits. Each screen's "enterScreen"
-- event calls its enter function, which also chooses the per-frame update.

function enterTitle()
  ScreenUpdate = nil
  -- Quit is offered where the game runs in a window of its own.
  setComponentVisible("BUTTON_QUIT", isPCVersion() and not isDSVersion())
  startEmitter("TITLE_SPARKS")
  playMusic("MUSIC_TITLE")
  if SaveData.starts and SaveData.starts > 1 then
    setText("TITLE_STATUS", "Welcome back! Visit " .. SaveData.starts)
  end
end

-- ---- level map ------------------------------------------------------------------------

function enterMap()
  ScreenUpdate = nil
  playMusic("MUSIC_TITLE")
  local total = 0
  for n = 1, #Levels do
    local open = n <= SaveData.unlocked
    local stars = SaveData.stars[n] or 0
    total = total + stars
    -- The badge is the node button's first child.
    setImageSrc(getComponentChildId("NODE_" .. n, 0), open and "node_open.png" or "node_locked.png")
    setComponentVisible("NODE_" .. n .. "_LOCK", not open)
    setComponentVisible("NODE_" .. n .. "_NUMBER", open)
    setComponentHighlighted("NODE_" .. n .. "_IMAGE", open and n == SaveData.unlocked and stars == 0)
    for k = 1, 3 do
      setImageSrc("NODE_" .. n .. "_STAR_" .. k, k <= stars and "star_small.png" or "star_small_empty.png")
    end
  end
  setText("MAP_STARS", total .. " / " .. (#Levels * 3) .. " stars")
  startEmitter("MAP_FIREFLIES")
end

function onNodeHover(n)
  if n > SaveData.unlocked then
    setTooltipText("TOOLTIP_LOCKED")
  else
    local best = SaveData.best[n]
    GameText.TOOLTIP_NODE = Levels[n].name .. (best and (" - best " .. best) or "")
    setTooltipText("TOOLTIP_NODE")
  end
end

-- ---- story ----------------------------------------------------------------------------

Stories = {
  { "Welcome, gem keeper! The valley's gems have tumbled out of their settings.",
    "Drag a gem from the tray onto an empty cell of the board. Three of a kind in a row or a column clear away.",
    "Clear six gems to begin. Take your time!" },
  { "Morning in the valley, and the market opens soon.",
    "Chain your matches: every match right after another one counts double, then triple." },
  { "Old stones block the garden beds.",
    "Two matches next to a stone break it. Break them all!" },
  { "The river is rising! Each gem must be placed before the sand runs out.",
    "Listen for the ticking in the last seconds." },
  { "Deep in the quarry the stones sit close together.",
    "Plan your rows well: one match can crack two stones at once." },
  { "The stars are falling into the valley tonight.",
    "Quick hands, old stones and a high goal. This is the last test, keeper!" },
}
STORY_SPEED = 45

function enterStory()
  ScreenUpdate = nil
  playMusic("MUSIC_TITLE")
  StoryPage = 1
  setText("STORY_HEADING", "Level " .. CurrentLevel .. ": " .. Levels[CurrentLevel].name)
  setTextAppearSpeed("STORY_TEXT", STORY_SPEED)
  setText("STORY_TEXT", Stories[CurrentLevel][1])
end

-- Click or Enter: a page still appearing shows at once; a shown page gives
-- way to the next; after the last page the level starts.
function storyNext()
  if getCurrentScreenId() ~= "SCREEN_STORY" then return end
  local pages = Stories[CurrentLevel]
  if not haveAllLinesBeenPainted("STORY_TEXT") then
    -- While the page is still appearing, the next-page request shows the
    -- rest of it at once.
    nextTextPage("STORY_TEXT")
    return
  end
  StoryPage = StoryPage + 1
  if StoryPage > #pages then
    goToScreen("SCREEN_LEVEL")
  else
    setText("STORY_TEXT", pages[StoryPage])
    wobbleComponent("STORY_PORTRAIT", 0.05, 8, 0.2)
  end
end

-- ---- result -----------------------------------------------------------------------------

local function qualifies(level, score)
  if score <= 0 then return false end
  local list = SaveData.scores[level] or {}
  return #list < 10 or score > list[#list].score
end

function enterResult()
  local r = Result or { won = false, reason = "", score = 0, stars = 0, level = CurrentLevel }
  playMusic("MUSIC_TITLE")
  setText("RESULT_HEADING", r.won and "Level complete!" or "Level lost")
  setText("RESULT_REASON", r.won and Levels[r.level].name or r.reason)
  for k = 1, 3 do
    local id = "RESULT_STAR_" .. k
    setImageSrc(id, k <= r.stars and "star_big.png" or "star_big_empty.png")
    if k <= r.stars then scaleInComponent(id) end
  end
  setText("RESULT_BEST", "Best: " .. (SaveData.best[r.level] or 0))
  setComponentVisible("RESULT_NEXT", r.won and r.level < #Levels)
  ShownScore = 0
  setText("RESULT_SCORE", "0")
  NamePending = qualifies(r.level, r.score)
  setComponentVisible("NAME_PANEL", NamePending)
  if NamePending then
    setText("NAME_INPUT", SaveData.playerName or "")
    setFocusToTextInput("NAME_INPUT")
  end
  if r.won then startEmitter("CONFETTI") end
  ResultTime = 0
  ScreenUpdate = nil
end

-- The score counts up in about a second and a half (the result screen's
-- "update" event calls this every frame); the confetti stops after four.
function resultUpdate(dt)
  ResultTime = (ResultTime or 0) + dt
  if ResultTime > 4 then stopEmitter("CONFETTI") end
  local target = Result and Result.score or 0
  if ShownScore < target then
    ShownScore = math.min(target, ShownScore + math.max(1, math.floor(target * dt / 1.5)))
    setText("RESULT_SCORE", tostring(ShownScore))
  end
end

function submitName()
  if not NamePending or Result == nil then return end
  NamePending = false
  local name = getText("NAME_INPUT") or ""
  name = string.gsub(name, "^%s*(.-)%s*$", "%1")
  if name == "" then name = "KEEPER" end
  SaveData.playerName = name
  local list = SaveData.scores[Result.level] or {}
  list[#list + 1] = { name = name, score = Result.score }
  table.sort(list, function(a, b) return a.score > b.score end)
  while #list > 10 do table.remove(list) end
  SaveData.scores[Result.level] = list
  saveGame()
  setComponentVisible("NAME_PANEL", false)
  setText("RESULT_BEST", "Saved for " .. name .. ". Best: " .. (SaveData.best[Result.level] or 0))
  soundEvent("SFX_CHIME")
end

-- ---- options --------------------------------------------------------------------------

function enterOptions()
  ScreenUpdate = nil
  -- The knobs go into their tracks at the saved volumes the first time.
  if areAllDropTargetsOnScreenOccupied("SCREEN_OPTIONS") then
    showOptionLabels()
    return
  end
  if not isDropTargetOccupied("SLIDER_MUSIC") then
    setGridDropTargetComponent("SLIDER_MUSIC", math.floor(SaveData.music * 10 + 0.5), 0, "KNOB_MUSIC")
  end
  if not isDropTargetOccupied("SLIDER_EFFECTS") then
    setGridDropTargetComponent("SLIDER_EFFECTS", math.floor(SaveData.effects * 10 + 0.5), 0, "KNOB_EFFECTS")
  end
  showOptionLabels()
end

function showOptionLabels()
  setText("MUSIC_VALUE", math.floor(SaveData.music * 100 + 0.5) .. "%")
  setText("EFFECTS_VALUE", math.floor(SaveData.effects * 100 + 0.5) .. "%")
  setText("OPTIONS_FULLSCREEN_TEXT", getGameText(SaveData.fullscreen and "OPTIONS_WINDOWED" or "OPTIONS_FULLSCREEN"))
  local size = DisplaySizes[SaveData.displaySize] or DisplaySizes[1]
  setText("OPTIONS_SIZE_TEXT", size[1] .. " x " .. size[2])
end

-- A knob dropped into a cell of its track: cell 0 is silence, cell 10 full.
function onSliderSet(target, id)
  if getComponentIdOfDropTargetContents(target) ~= id then return end
  local column = getGridCoordsForComponentInDropTarget(target, id)
  if column == nil or column < 0 then return end
  local value = column / 10
  if target == "SLIDER_MUSIC" then SaveData.music = value else SaveData.effects = value end
  setSoundVolumes(SaveData.music, SaveData.effects)
  if target == "SLIDER_EFFECTS" then soundEvent("SFX_DROP") end
  showOptionLabels()
end

-- While a knob is dragged its value shows at the mark nearest to it.
function onKnobDragged(id)
  local x = getComponentPosition(id)
  local column = math.max(0, math.min(10, math.floor((x - 425) / 50)))
  local label = id == "KNOB_MUSIC" and "MUSIC_VALUE" or "EFFECTS_VALUE"
  setText(label, (column * 10) .. "%")
end

-- The button sets the mode the save game holds, so that the two cannot
-- disagree; F11 (keyPressed) toggles whatever the window shows.
function toggleFullscreenOption()
  SaveData.fullscreen = not SaveData.fullscreen
  if SaveData.fullscreen then setScreenFullscreen() else setScreenWindowed() end
  showOptionLabels()
  saveGame()
end

function nextDisplaySize()
  SaveData.displaySize = SaveData.displaySize % #DisplaySizes + 1
  local size = DisplaySizes[SaveData.displaySize]
  setScreenResolution(size[1], size[2])
  showOptionLabels()
  saveGame()
end

-- ---- high scores ----------------------------------------------------------------------

function showScores(level)
  if level < 1 then level = #Levels end
  if level > #Levels then level = 1 end
  ScoresLevel = level
  setText("SCORES_LEVEL", "Level " .. level .. ": " .. Levels[level].name)
  local list = SaveData.scores[level] or {}
  for i = 1, 10 do
    local entry = list[i]
    setText("SCORE_NAME_" .. i, entry and (i .. ".  " .. entry.name) or (i .. ".  -"))
    setText("SCORE_POINTS_" .. i, entry and tostring(entry.score) or "")
  end
end

function enterScores()
  ScreenUpdate = nil
  showScores(ScoresLevel or 1)
end

-- ---- credits --------------------------------------------------------------------------

CREDIT_LINES = 8

function enterCredits()
  playMusic("MUSIC_CREDITS")
  CreditClock = 0
  CreditNext = 1
  setText("CREDIT_3", "Made with the Tarrowind engine " .. getVeskVersion())
  for i = 1, CREDIT_LINES do
    setComponentAlpha("CREDIT_" .. i, 0)
  end
  -- The heading is drawn at 1.5 times its size, which scales its position
  -- too: (640, 110) on screen is (640, 110) / 1.5 for it.
  createTargetMotionBehaviour("CREDITS_HEADING", 1.2, 640 / 1.5, 110 / 1.5, 0, 0, "onCreditsHeadingArrived")
  ScreenUpdate = creditsUpdate
end

function onCreditsHeadingArrived(behaviour, id)
  wobbleComponent(id)
end

-- A new line rises from the bottom every 1.6 seconds, fading in and out.
function creditsUpdate(dt)
  -- A line whose rise has ended leaves: it would stay at the top and pile
  -- up under the lines that arrive there later.
  for i = 1, CREDIT_LINES do
    local id = "CREDIT_" .. i
    if not isBeingControlled(id) then setComponentAlpha(id, 0) end
  end
  CreditClock = CreditClock + dt
  if CreditClock >= 1.6 then
    CreditClock = 0
    local id = "CREDIT_" .. CreditNext
    if isBeingControlled(id) then clearBehavioursFromControllable(id) end
    setComponentPosition(id, 640, 880)
    setComponentAlpha(id, 0)
    attachBehaviourToControllable("CREDIT_RISE", id)
    CreditNext = CreditNext % CREDIT_LINES + 1
  end
end
