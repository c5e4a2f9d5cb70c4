-- The demo's flow through its own scripts, step by step: `client test content/demo/tests
-- --var demo_root=<the packed server copy's bundle root>` (tests/CMakeLists.txt runs it so). The tests
-- run in order on one engine, as the flow does: each waits for its step's "done" line, and any error
-- line of the run fails the test that is waiting, with that line (a script's FILE:LINE: message).

local done, problem, finished = {}, nil, false

-- Reads the lines of the test so far: the steps done, the end of the flow, and the first error.
local function scan()
  for _, line in ipairs(log_lines()) do
    local name = line:match('^%[info%] demo: (%S+) done in ')
    if name then done[name] = true end
    if line:find('^%[info%] demo: all %d+ steps done') then finished = true end
    if not problem and line:find('^%[error%]') then problem = line:gsub('^%[error%] ', '') end
  end
end

local function reaches(step)
  run_until(function()
    scan()
    if problem then error(problem, 0) end
    return done[step] == true
  end, 1200)  -- 30 s of frames, far above the step's own time-out
end

describe('the demo', function()
  it('starts with its substitute servers and the start scene', function()
    assert.is_string(vars.demo_root, 'run with --var demo_root=<bundle root of the packed server copy>')
    local ports = servers{ content_root = vars.demo_root, error_reply = '9:6:7',
                           push_after_auth = '3:102:The gates of Vellandor are open' }
    assert.is_true(ports.account_port > 0 and ports.login_port > 0 and ports.game_port > 0)
    screen(640, 360)  -- the canvas the demo is drawn at, so taps land where its picture shows them
    assert.is_true(load_scene('../start.scene.json') > 0)
    assert.is_not_nil(find('Main'))
  end)

  it('shows the title and goes on when Start is pressed', function()
    step(2)
    press('Canvas/Start')
    reaches('title')
  end)
  it('gets the version record', function() reaches('version') end)
  it('chooses a server set', function() reaches('server') end)
  it('downloads the platform manifest and the archives', function()
    reaches('platform')
    reaches('archives')
  end)
  it('caches the scripts and starts the game', function()
    reaches('scripts')
    reaches('game')
  end)
  it('logs in and authenticates on the game server', function()
    reaches('login')
    reaches('auth')
    reaches('news')
  end)
  it('walks the map to the tapped cell', function()
    reaches('requests')
    reaches('music')
    -- The map screen comes up within the step; cell 13,5 lies at 258,156 of the canvas.
    run_until(function()
      scan()
      tap(258, 156)
      return done.map == true or problem ~= nil
    end, 1200)
    assert.is_nil(problem)
  end)
  it('opens the window, rolls a number and closes with its own button', function()
    run_until(function()
      scan()
      tap(555, 199)  -- the window's Close button
      return (done.window and done.sound) or problem ~= nil
    end, 1200)
    assert.is_nil(problem)
  end)
  it('ends with every step done', function()
    run_until(function()
      scan()
      return finished
    end, 200)
    assert.is_nil(problem)
  end)
end)
