# Remote-modem link: frames, the control, the dialing settings and the remote screen's jobs (the
# screen itself is in devices/remote).
list(APPEND LINK_SOURCES
  RemoteControl.cpp RemoteControl.h
  RemoteFrame.cpp RemoteFrame.h
  RemoteJobs.cpp RemoteJobs.h
  RemoteSettings.cpp RemoteSettings.h)
