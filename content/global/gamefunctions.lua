-- Helpers used by the screens' buttons.

function onMenuButton(id)
  soundEvent("SFX_CLICK")
  SaveData.lastButton = id
  saveGame()
  if id == "BUTTON_PLAY" or id == "BUTTON_GALLERY" then
    transitionInScreen("SCREEN_GALLERY")
  elseif id == "BUTTON_QUIT" then
    action("ACTION_QUIT")
  elseif id == "BUTTON_BACK" then
    transitionInScreen("SCREEN_TITLE")
  end
end
