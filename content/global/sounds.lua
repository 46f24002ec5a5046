-- Sound numbers of the demo content. The sound atlas ("chime", "pickup")
-- is read while the start-up pictures show, before the loose sounds of the
-- "sounds" folder, which follow in name order.
SoundIndex = {
  SFX_CHIME = 0,
  SFX_PICKUP = 1,
  SFX_BOUNCE = 2,
  SFX_CLICK = 3,
  SFX_HOVER = 4,
  MUSIC_TITLE = 5,
}
