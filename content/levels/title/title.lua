-- Title screen script: runs each time the title screen is loaded.
TitleShownAt = Seconds
