fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] print [fib 6 try [fib 7.5] try [fib none] try [fib "ab"]]
f: func [n x] [either lt? n 1 [x] [f sub n 1 x]] h: func [] [5] print mold reduce [f 3 2.5 f 2 none f 2 'w f 2 :h]
t: func [n] [either n [t none] [7]] print [t 1 t none]
