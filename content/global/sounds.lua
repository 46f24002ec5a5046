-- The game's sounds by resource name. Sounds are found by name when they
-- play (findSound), never by number: the sound atlas ("sounds\" names) and
-- the loose "sounds/" folder are registered by two threads, so their
-- numbers depend on which finishes first.
SoundFile = {
  SFX_CHIME = "sounds\\chime.ogg",
  SFX_PICKUP = "sounds\\pickup.ogg",
  SFX_BOUNCE = "sounds/bounce.ogg",
  SFX_CLICK = "sounds/click.ogg",
  SFX_HOVER = "sounds/hover.ogg",
  SFX_PICK = "sounds\\pickup.ogg",
  SFX_DROP = "sounds/drop.ogg",
  SFX_REFUSE = "sounds/refuse.ogg",
  SFX_MATCH = "sounds/match.ogg",
  SFX_COMBO = "sounds/combo.ogg",
  SFX_WIN = "sounds/win.ogg",
  SFX_LOSE = "sounds/lose.ogg",
  SFX_TICK = "sounds/tick.ogg",
  SFX_CRACK = "sounds/crack.ogg",
  MUSIC_TITLE = "sounds/music_title.ogg",
  MUSIC_LEVEL = "sounds/music_level.ogg",
  MUSIC_CREDITS = "sounds/music_credits.ogg",
}

-- How loud each effect plays before the options' effects volume.
SoundGain = {
  SFX_PICKUP = 0.35,
  SFX_HOVER = 0.5,
  SFX_TICK = 0.7,
}
