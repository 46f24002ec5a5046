-- Helpers used by the screens' buttons.

-- What each menu button does. The function is also called for the button's
-- picture, its label and the screen, each with its own id; ids not listed
-- here are ignored, so one click acts once.
local menuActions = {
  BUTTON_PLAY = function() transitionInScreen("SCREEN_GALLERY") end,
  BUTTON_GALLERY = function() transitionInScreen("SCREEN_GALLERY") end,
  BUTTON_QUIT = function() action("ACTION_QUIT") end,
  BUTTON_BACK = function() transitionInScreen("SCREEN_TITLE") end,
}

function onMenuButton(id)
  local act = menuActions[id]
  if not act then return end
  soundEvent("SFX_CLICK")
  SaveData.lastButton = id
  saveGame()
  act()
end
