-- The play rules: a 6 x 6 board (the grid drop target "BOARD") and a tray
-- of three pieces. A piece dropped on an empty cell stays; three or more of
-- a kind in a row or a column clear. One piece can wait in the keep slot
-- ("KEEP") until the player wants it; some levels start with a gift there. Each level has a goal within a number
-- of moves; later levels add stones (two matches next to one break it) and
-- a timer for each piece.

BOARD_X, BOARD_Y, CELL, BOARD_N = 344, 184, 96, 6
TRAY = { { 1080, 300 }, { 1080, 480 }, { 1080, 660 } }
PIECE_COUNT, STONE_COUNT = 40, 8
KIND_COLOURS = { 0xFF9090, 0x90C0FF, 0x90F0A8, 0xFFE890, 0xD8B0FF }
KIND_IMAGES = { "piece_red.png", "piece_blue.png", "piece_green.png", "piece_yellow.png", "piece_purple.png" }
HINT_AFTER = 5

-- goal: "clear" (gems to clear), "score" (points to reach) or "stones"
-- (break every stone). sequence: a fixed order of pieces (the first level
-- teaches the rule); otherwise the pieces come from the level's seed.
Levels = {
  { name = "First Sparks", goal = "clear", target = 6, moves = 10, kinds = 3, seed = 101,
    sequence = { 1, 1, 1, 2, 2, 2, 3, 3, 3, 1, 2, 3, 1, 2, 3 } },
  { name = "Morning Rush", goal = "score", target = 240, moves = 18, kinds = 3, seed = 202 },
  { name = "Stone Garden", goal = "stones", moves = 26, kinds = 3, seed = 303,
    stones = { { 1, 1 }, { 4, 1 }, { 1, 4 }, { 4, 4 } } },
  { name = "Quick Hands", goal = "score", target = 300, moves = 24, kinds = 4, seed = 404, timer = 10, keep = 4 },
  { name = "Deep Quarry", goal = "stones", moves = 32, kinds = 4, seed = 505,
    stones = { { 0, 2 }, { 2, 0 }, { 3, 5 }, { 5, 3 }, { 2, 3 }, { 3, 2 } } },
  { name = "Starfall", goal = "score", target = 450, moves = 32, kinds = 4, seed = 606, timer = 8, keep = 2,
    stones = { { 0, 0 }, { 5, 5 }, { 2, 2 } } },
}

CurrentLevel = CurrentLevel or 1

-- The centre of a board cell in the level screen's own units, the units
-- setComponentPosition takes (the screen's coordinate factor divides the
-- pixels on screen).
local function cellCentre(c, r)
  local x, y = getRealCoordsOfDropTargetGridCell("BOARD", c, r)
  local f = getRescale()
  return x / f, y / f
end

function goalText(level)
  if level.goal == "clear" then return "Clear " .. level.target .. " gems"
  elseif level.goal == "score" then return "Score " .. level.target .. " points"
  end
  return "Break all " .. #level.stones .. " stones"
end

function goalReachedNow()
  local level = Play.level
  if level.goal == "clear" then return Play.cleared >= level.target end
  if level.goal == "score" then return Play.score >= level.target end
  return Play.stonesBroken >= #level.stones
end

-- How much of the goal is done, 0..1.
function goalShare()
  local level = Play.level
  if level.goal == "clear" then return math.min(Play.cleared / level.target, 1) end
  if level.goal == "score" then return math.min(Play.score / level.target, 1) end
  return Play.stonesBroken / #level.stones
end

-- The timer gauge (code paint 1), drawn by the game shell: the share of the
-- piece's time left, or -1 (nothing drawn) on levels without a timer.
function codePaintShare(paintId)
  if paintId ~= 1 or Play == nil or Play.level.timer == nil or getCurrentScreenId() ~= "SCREEN_LEVEL" then
    return -1
  end
  return math.max(Play.timeLeft or 0, 0) / Play.level.timer
end

-- ---- set-up ------------------------------------------------------------------

local function takePiece()
  local id = table.remove(Play.free)
  return id
end

local function nextKind()
  local level = Play.level
  if level.sequence and Play.sequenceIndex <= #level.sequence then
    local kind = level.sequence[Play.sequenceIndex]
    Play.sequenceIndex = Play.sequenceIndex + 1
    return kind
  end
  return randomInt(level.kinds)
end

-- The sparkle of a special piece rides on the piece (a child of it), so it
-- follows the piece while the player drags it; it goes back to the level
-- screen, at the same place on screen, to burst or to rest.
local function sparkleToScreen()
  if getComponentParentId("SPARKLE") ~= "SCREEN_LEVEL" then
    local x, y = getComponentRealPosition("SPARKLE")
    local f = getRescale()
    setComponentParent("SPARKLE", "SCREEN_LEVEL")
    setComponentPosition("SPARKLE", x / f, y / f)
  end
end

local function placeSparkle(id)
  if id then
    if getComponentParentId("SPARKLE") ~= id then setComponentParent("SPARKLE", id) end
    setComponentPosition("SPARKLE", 0, 0)
    setComponentVisible("SPARKLE", true)
    playMovie("SPARKLE")
  else
    sparkleToScreen()
    resetMovie("SPARKLE", false)
  end
end

function refillTray()
  Play.tray = {}
  for slot = 1, 3 do
    local id = takePiece()
    local kind = nextKind()
    local special = Play.special == nil and randomInt(8) == 1 and Play.level.sequence == nil
    Play.pieces[id] = { kind = kind, special = special, slot = slot }
    Play.tray[id] = slot
    if special then Play.special = id end
    setImageSrc(id, KIND_IMAGES[kind])
    setComponentColour(id, 0xFFFFFF)
    setComponentPosition(id, TRAY[slot][1], TRAY[slot][2])
    setComponentVisible(id, true)
    setComponentEnabled(id, true)
    setComponentDraggable(id, true)
    bringComponentToFront(id, false)
    scaleInComponent(id)
  end
  Play.trayCount = 3
  if Play.special and Play.tray[Play.special] then placeSparkle(Play.special) end
  Play.timeLeft = Play.level.timer
  Play.ticking = false
end

local function updateHud()
  setText("SCORE_VALUE", tostring(Play.score))
  setText("MOVES_VALUE", tostring(Play.moves))
  local level = Play.level
  local progress
  if level.goal == "clear" then progress = math.min(Play.cleared, level.target) .. " / " .. level.target
  elseif level.goal == "score" then progress = math.min(Play.score, level.target) .. " / " .. level.target
  else progress = Play.stonesBroken .. " / " .. #level.stones end
  setText("GOAL_PROGRESS", progress)
  local width, height = getComponentDimensions("GOAL_BAR_BACK")
  setComponentDimensions("GOAL_BAR", math.floor(width * goalShare()), height)
  -- The last three moves show in red; a reached goal in green.
  setTextColour("MOVES_VALUE", Play.moves <= 3 and 0xFF6A5A or 0xFFFFFF)
  setTextColour("GOAL_PROGRESS", goalReachedNow() and 0x7CF09A or 0xFFFFFF)
end

function setupLevel(n)
  local level = Levels[n]
  CurrentLevel = n
  seedRandom(level.seed)
  -- A restart after the end of a level: the level takes input again.
  setAllComponentsEnabled(true)
  setCursorImageSrc("cursor.png")
  sparkleToScreen()
  -- Empty the board and the keep slot (a restart) and put every piece back
  -- in the pool.
  if Play and Play.kept then removeComponentFromDropTarget(Play.kept) end
  if Play and Play.board then
    for r = 0, BOARD_N - 1 do
      for c = 0, BOARD_N - 1 do
        local cell = Play.board[r][c]
        if cell then removeComponentFromDropTarget(cell.id) end
      end
    end
  end
  Play = { level = level, board = {}, pieces = {}, tray = {}, free = {}, score = 0, moves = level.moves,
           cleared = 0, stonesBroken = 0, combo = 0, sequenceIndex = 1, idle = 0, ended = false,
           endDelay = 0 }
  for r = 0, BOARD_N - 1 do Play.board[r] = {} end
  for i = PIECE_COUNT, 1, -1 do
    local id = "PIECE_" .. i
    Play.free[#Play.free + 1] = id
    setComponentVisible(id, false)
    setComponentEnabled(id, false)
    setComponentPosition(id, -200, -200)
  end
  for i = 1, STONE_COUNT do
    if not doesComponentExist("STONE_" .. i) then break end
    setComponentVisible("STONE_" .. i, false)
    setComponentPosition("STONE_" .. i, -200, -200)
  end
  for i, cell in ipairs(level.stones or {}) do
    local id = "STONE_" .. i
    setImageSrc(id, "stone.png")
    setImageFlipped(id, randomInt(2) == 1)
    setComponentRotation(id, 0)
    setComponentColour(id, 0xFFFFFF)
    setComponentVisible(id, true)
    setGridDropTargetComponent("BOARD", cell[1], cell[2], id)
    setComponentEnabled(id, false)
    Play.board[cell[2]][cell[1]] = { stone = 0, id = id }
  end
  setText("LEVEL_NAME", "Level " .. n .. ": " .. level.name)
  setText("GOAL_TEXT", goalText(level))
  setComponentVisible("HINT", false)
  setComponentVisible("SPARKLE", false)
  setComponentVisible("SCREEN_PAUSE", false)
  setComponentAlpha("SCORE_POP", 0)
  setComponentScale("SCORE_POP", 1)
  setFrameSetInterval("SPARKLE_TWINKLE", level.timer and 0.08 or 0.12)
  Paused = false
  LogEvent("level_started", n)
  logEvent("level_script_memory", getLuaMemoryBytesUsedThisLevel())
  refillTray()
  if level.keep then giveKeptPiece(level.keep) end
  updateHud()
end

function enterLevel()
  ScreenUpdate = levelUpdate
  playMusic("MUSIC_LEVEL")
  setupLevel(CurrentLevel)
end

-- ---- dragging and dropping ---------------------------------------------------------

-- Asked while a piece is dragged over the board: only tray pieces go down,
-- and nothing while the game is paused or over.
function acceptPiece(target, id)
  return not Paused and not Play.ended and (Play.tray[id] ~= nil or Play.kept == id) and isComponentDraggable(id)
end

function onPiecePressed(id)
  if Play.tray[id] == nil and Play.kept ~= id then return end
  Play.held = id
  Play.idle = 0
  setComponentVisible("HINT", false)
  setComponentHighlighted("HINT", false)
  soundEvent("SFX_PICK")
end

-- A release anywhere on the level: a piece still held was not taken by the
-- board, so it went home; it wobbles there with the refuse sound.
function onLevelReleased(id)
  local held = Play.held
  if held == nil then return end
  Play.held = nil
  if Play.tray[held] or Play.kept == held then
    soundEvent("SFX_REFUSE")
    wobbleComponent(held)
    if held == Play.special then placeSparkle(held) end
  end
end

function onPieceRemoved(target, id)
end

-- ---- the keep slot ------------------------------------------------------------------

-- A tray piece goes into the empty keep slot (the slot itself refuses a
-- second one). Keeping is not a move, and the piece timer runs on.
function acceptKeep(target, id)
  return not Paused and not Play.ended and Play.tray[id] ~= nil
end

function onPieceKept(target, id)
  Play.kept = id
  Play.held = nil
  Play.idle = 0
  setComponentVisible("HINT", false)
  if Play.tray[id] then
    Play.tray[id] = nil
    Play.trayCount = Play.trayCount - 1
    soundEvent("SFX_DROP")
    -- Keeping the tray's last piece deals the next three.
    if Play.trayCount == 0 then refillTray() end
  end
end

-- A gift: a piece of the given kind waits in the keep slot from the start.
function giveKeptPiece(kind)
  local id = takePiece()
  Play.pieces[id] = { kind = kind, special = false }
  setImageSrc(id, KIND_IMAGES[kind])
  setComponentColour(id, 0xFFFFFF)
  setComponentVisible(id, true)
  setComponentEnabled(id, true)
  setComponentDraggable(id, true)
  setDropTargetComponent("KEEP", id)
  bringComponentToFront(id, false)
  scaleInComponent(id)
end

local function scanLine(c, r, dc, dr, kind)
  local cells = {}
  local x, y = c + dc, r + dr
  while x >= 0 and y >= 0 and x < BOARD_N and y < BOARD_N do
    local cell = Play.board[y][x]
    if not cell or cell.kind ~= kind then break end
    cells[#cells + 1] = { x, y }
    x, y = x + dc, y + dr
  end
  return cells
end

-- The cells a piece of `kind` at (c, r) would clear: runs of three or more
-- through it, across and down.
function matchesAt(c, r, kind)
  local result = {}
  for _, dir in ipairs({ { 1, 0 }, { 0, 1 } }) do
    local a = scanLine(c, r, dir[1], dir[2], kind)
    local b = scanLine(c, r, -dir[1], -dir[2], kind)
    if #a + #b + 1 >= 3 then
      for _, cell in ipairs(a) do result[#result + 1] = cell end
      for _, cell in ipairs(b) do result[#result + 1] = cell end
    end
  end
  if #result > 0 then result[#result + 1] = { c, r } end
  return result
end

local function burst(x, y, behaviour, count)
  setEmitterBehaviour("BURST", behaviour)
  requestParticles("BURST", count, x, y)
end

local function clearCell(c, r)
  local cell = Play.board[r][c]
  if not cell then return end
  Play.board[r][c] = nil
  finishScaleAnimateComponent(cell.id)
  removeComponentFromDropTarget(cell.id)
  setComponentVisible(cell.id, false)
  setComponentPosition(cell.id, -200, -200)
  if cell.stone then
    Play.stonesBroken = Play.stonesBroken + 1
  else
    Play.free[#Play.free + 1] = cell.id
    Play.pieces[cell.id] = nil
  end
end

local function hitStones(cleared)
  local hit = {}
  for _, cell in ipairs(cleared) do
    for _, d in ipairs({ { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } }) do
      local x, y = cell[1] + d[1], cell[2] + d[2]
      local row = Play.board[y]
      local stone = row and row[x]
      if stone and stone.stone and not hit[stone.id] then
        hit[stone.id] = true
        stone.stone = stone.stone + 1
        local cx, cy = cellCentre(x, y)
        soundEvent("SFX_CRACK", 1, (x - 2.5) / 2.5)
        burst(cx, cy, "BURST_STONE", 8)
        -- A stone that shows its crack already breaks; a whole one cracks
        -- and tilts a little in its cell.
        if getImageSrc(stone.id) == "stone_cracked.png" then
          clearCell(x, y)
        else
          setImageSrc(stone.id, "stone_cracked.png")
          setComponentColour(stone.id, 0xD8D0C8)
          setComponentRotation(stone.id, getComponentRotation(stone.id) + (x % 2 == 0 and 0.12 or -0.12))
          wobbleComponent(stone.id)
        end
      end
    end
  end
end


local function hasEmptyCell()
  return not isGridDropTargetFullyOccupied("BOARD")
end

-- Ends the level: the result is saved at once, the result screen follows
-- after the last particles.
function endLevel(won, reason)
  Play.ended = true
  Play.endDelay = 1.2
  stopEffect("SFX_TICK")
  setComponentVisible("HINT", false)
  -- Nothing on the level takes input while the last particles fly; the
  -- pieces left in the tray shrink away.
  setAllComponentsEnabled(false)
  setCursorImageSrc("cursor.png")
  for id in pairs(Play.tray) do scaleOutComponent(id) end
  if Play.kept then scaleOutComponent(Play.kept) end
  local level = CurrentLevel
  local movesLeft = Play.moves
  local stars = 0
  if won then
    Play.score = Play.score + movesLeft * 20
    local total = Play.level.moves
    stars = 1
    if movesLeft >= math.ceil(total * 0.2) then stars = 2 end
    if movesLeft >= math.ceil(total * 0.4) then stars = 3 end
    SaveData.unlocked = math.max(SaveData.unlocked, math.min(level + 1, #Levels))
    SaveData.stars[level] = math.max(SaveData.stars[level] or 0, stars)
  end
  SaveData.best[level] = math.max(SaveData.best[level] or 0, Play.score)
  if not saveGame() then println("the save game could not be written") end
  logEvent(won and "level_won" or "level_lost", level)
  Result = { won = won, reason = reason, score = Play.score, stars = stars, level = level }
  soundEvent(won and "SFX_WIN" or "SFX_LOSE")
  updateHud()
end

function onPiecePlaced(target, id)
  local slot = Play.tray[id]
  if slot == nil and Play.kept ~= id then return end
  local c, r = getGridCoordsForComponentInDropTarget("BOARD", id)
  local piece = Play.pieces[id]
  if slot then
    Play.tray[id] = nil
    Play.trayCount = Play.trayCount - 1
  else
    Play.kept = nil
  end
  Play.held = nil
  Play.board[r][c] = { kind = piece.kind, id = id, special = piece.special }
  setComponentEnabled(id, false)
  Play.moves = Play.moves - 1
  Play.idle = 0
  Play.timeLeft = Play.level.timer
  Play.lastX, Play.lastY = cellCentre(c, r)
  if Play.ticking then stopEffect("SFX_TICK"); Play.ticking = false end
  soundEvent("SFX_DROP", 1, (c - 2.5) / 2.5)

  local cleared = matchesAt(c, r, piece.kind)
  if #cleared > 0 then
    Play.combo = Play.combo + 1
    local special = false
    local sx, sy = 0, 0
    for _, cell in ipairs(cleared) do
      local hit = Play.board[cell[2]][cell[1]]
      if hit.special then special = true end
      local x, y = cellCentre(cell[1], cell[2])
      sx, sy = sx + x, sy + y
      burst(x, y, "BURST_" .. piece.kind, 6)
    end
    sx, sy = sx / #cleared, sy / #cleared
    local points = #cleared * 10 * Play.combo
    if special then
      points = points * 2
      Play.special = nil
      sparkleToScreen()
      playMovieFrameSet("SPARKLE", "SPARKLE_POP")
    end
    for _, cell in ipairs(cleared) do clearCell(cell[1], cell[2]) end
    hitStones(cleared)
    Play.score = Play.score + points
    Play.cleared = Play.cleared + #cleared
    setText("SCORE_POP", "+" .. points)
    setComponentPosition("SCORE_POP", sx, sy)
    setComponentAlpha("SCORE_POP", 1)
    -- A combo's points show larger, and shrink back as they rise.
    setComponentScale("SCORE_POP", 1 + 0.35 * (math.min(Play.combo, 4) - 1))
    clearBehavioursFromControllable("SCORE_POP")
    attachBehaviourToControllable("POP_RISE", "SCORE_POP")
    soundEvent(Play.combo > 1 and "SFX_COMBO" or "SFX_MATCH", 1, (c - 2.5) / 2.5)
    wobbleComponent("SCORE_VALUE")
  else
    Play.combo = 0
    if id == Play.special then placeSparkle(id) end
  end
  updateHud()

  if goalReachedNow() then
    endLevel(true, "Level complete!")
  elseif Play.moves <= 0 then
    endLevel(false, "Out of moves")
  else
    if Play.trayCount == 0 then refillTray() end
    if not hasEmptyCell() then endLevel(false, "The board is full") end
  end
end

function onSparkleFinished(frameSetId)
  if Play and Play.special == nil and getMovieFrameSetId("SPARKLE") == "SPARKLE_POP" then
    resetMovie("SPARKLE", false)
  end
end

-- ---- hint ---------------------------------------------------------------------------

-- The pieces the player can put down: the tray's and the kept one.
function playablePieces()
  local ids = {}
  for id in pairs(Play.tray) do ids[#ids + 1] = id end
  if Play.kept then ids[#ids + 1] = Play.kept end
  table.sort(ids)
  return ids
end

-- A good cell for one of the tray's pieces (or the kept one): one that clears the most, else
-- an empty cell next to a piece of the same kind, else any empty cell.
function findHint()
  local best, bestCount = nil, -1
  local lastX, lastY = Play.lastX or 640, Play.lastY or 480
  for _, id in ipairs(playablePieces()) do
    local kind = Play.pieces[id].kind
    for r = 0, BOARD_N - 1 do
      for c = 0, BOARD_N - 1 do
        if getComponentIdFromDropTargetGrid("BOARD", c, r) == "" then
          local count = #matchesAt(c, r, kind) * 10
          if count == 0 then
            for _, d in ipairs({ { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } }) do
              local row = Play.board[r + d[2]]
              local n = row and row[c + d[1]]
              if n and n.kind == kind then count = count + 1 end
            end
          end
          -- Of equal cells, the one nearest the last piece put down.
          local x, y = cellCentre(c, r)
          local score = count - getDistance(x, y, lastX, lastY) / 10000
          if score > bestCount then best, bestCount = { c, r, kind }, score end
        end
      end
    end
  end
  return best
end

local function showHint()
  local cell = findHint()
  if not cell then return end
  local x, y = cellCentre(cell[1], cell[2])
  setComponentPosition("HINT", x, y)
  setComponentColour("HINT", KIND_COLOURS[cell[3]])
  setComponentVisible("HINT", true)
  bringComponentToFront("HINT", false)
  setComponentHighlighted("HINT", true)
end

-- ---- per frame ----------------------------------------------------------------------

-- The cursor shows a hand over a piece the player can pick up.
local function updateCursor()
  local x, y = getCursorX(), getCursorY()
  local over = false
  for _, id in ipairs(playablePieces()) do
    if isPointInsideComponent(id, x, y) then over = true end
  end
  if over ~= (Play.handCursor or false) then
    Play.handCursor = over
    setCursorImageSrc(over and "cursor_hand.png" or "cursor.png")
  end
end

function levelUpdate(dt)
  if Play == nil or Paused then return end
  -- The game clock runs at the engine's time multiplier.
  dt = dt * getVeskTimeMultiplier()
  local scale = getComponentScale("SCORE_POP")
  if scale > 1 then
    setComponentScale("SCORE_POP", getComponentAlpha("SCORE_POP") > 0 and math.max(1, scale - dt * 0.6) or 1)
  end
  if Play.ended then
    Play.endDelay = Play.endDelay - dt
    if Play.endDelay <= 0 and not Play.resultShown then
      Play.resultShown = true
      setAllComponentsEnabled(true)
      goToScreen("SCREEN_RESULT")
    end
    return
  end
  updateCursor()
  Play.idle = Play.idle + dt
  if Play.idle >= HINT_AFTER and not isComponentVisible("HINT") and Play.held == nil then showHint() end
  if Play.level.timer then
    Play.timeLeft = Play.timeLeft - dt
    if Play.timeLeft <= 3 and not Play.ticking then
      Play.ticking = true
      soundEvent("SFX_TICK")
      repeatEffect("SFX_TICK", 1.0)
    end
    if Play.timeLeft <= 0 then endLevel(false, "Too slow!") end
  end
end

-- ---- pause ----------------------------------------------------------------------------

function openPause()
  if Play.ended then return end
  Paused = true
  Play.handCursor = false
  setCursorImageSrc("cursor.png")
  -- Every sound stops, the music too; it plays again on resume.
  stopAllSound()
  Play.ticking = false
  setComponentVisible("SCREEN_PAUSE", true)
  bringComponentToFront("SCREEN_PAUSE", false)
  setScreenModal("SCREEN_PAUSE")
end

function closePause()
  if Paused then playLastMusic() end
  Paused = false
  setComponentVisible("SCREEN_PAUSE", false)
  clearModalLocks()
end

-- Keys the components do not take reach the game here. Escape on the level
-- opens the pause dialog, and closes it again (resume).
KEY_ESCAPE = 1

KEY_F11 = 87

function keyPressed(code)
  if code == KEY_F11 then
    toggleFullscreen()
    return
  end
  if code ~= KEY_ESCAPE or getCurrentScreenId() ~= "SCREEN_LEVEL" or Play == nil then return end
  if Paused then
    soundEvent("SFX_CLICK")
    closePause()
  elseif not Play.ended then
    soundEvent("SFX_CLICK")
    openPause()
  end
end
